#include "sandbox_ids.hpp"

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace harness {

namespace {

// Root's alone: a program, as any other user, can neither see nor hold a
// lock of it (an abstract socket's name, which ids were held by before, any
// process of the machine may bind).
const char *const id_folder = "/run/exercicio1-sandbox-ids";

void make_id_folder()
{
    if (mkdir(id_folder, 0700) != 0 && errno != EEXIST)
        throw std::runtime_error(std::string("cannot make ") + id_folder + ": " + std::strerror(errno));
    struct stat st {};
    if (lstat(id_folder, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != 0 || (st.st_mode & 077) != 0)
        throw std::runtime_error(std::string(id_folder) + " is not a folder of root's alone");
}

// The lock on `file`, or none where another holds it. A lock taken on a
// file that its holder removed meanwhile is on a file of no name: the
// name is tried again.
std::optional<Descriptor> lock_of(const std::string &file)
{
    for (;;) {
        Descriptor lock(open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (lock.get() < 0)
            throw std::runtime_error("cannot hold a sandbox id: " + file + ": " + std::strerror(errno));
        // The kernel lets the lock go when the process ends, however it ends.
        if (flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK)
                throw std::runtime_error("cannot hold a sandbox id: " + file + ": " + std::strerror(errno));
            return std::nullopt;
        }
        struct stat locked {
        }, named{};
        if (fstat(lock.get(), &locked) == 0 && stat(file.c_str(), &named) == 0 && locked.st_ino == named.st_ino)
            return lock;
    }
}

} // namespace

uid_t SandboxIds::take()
{
    make_id_folder();
    // From where the process id points, so that runs at once rarely try
    // the same ids first.
    const uid_t start = static_cast<uid_t>(getpid()) % sandbox_id_count;
    for (uid_t i = 0; i < sandbox_id_count; ++i) {
        const uid_t id = sandbox_id_first + (start + i) % sandbox_id_count;
        const std::string file = std::string(id_folder) + "/" + std::to_string(id);
        if (auto lock = lock_of(file)) {
            held_.emplace_back(std::move(*lock), file);
            return id;
        }
    }
    throw std::runtime_error("every id kept for the sandbox is held by another run");
}

SandboxIds::~SandboxIds()
{
    // Removed while still held, so that the folder keeps only the ids
    // that are held; one whose holder was killed stays, free to take.
    for (const auto &[lock, file] : held_)
        unlink(file.c_str());
}

} // namespace harness
