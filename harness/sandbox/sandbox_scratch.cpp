/*
 * Keeps one temporary folder per process and, for a root caller, fills it with copies that the
 * sandbox's less privileged user can read. The free functions go through a single Scratch object,
 * made at the first call that needs it, so the folder and the table of copies are shared. The user
 * comes from the environment or the password database, and decides who owns the folder.
 */
#include "sandbox_scratch.hpp"

#include "contract.hpp"
#include "sandbox_ids.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace harness {

namespace {

// The scratch folder, and the copies made in it.
class Scratch {
public:
    Scratch()
    {
        const char *parent = std::getenv(variable::staging);
        // Not const, as mkdtemp writes the chosen name over the six X's in place.
        std::string name =
            std::string(parent != nullptr && *parent != '\0' ? parent : "/tmp") + "/exercicio1-sandbox-XXXXXX";
        if (mkdtemp(name.data()) == nullptr)
            throw std::runtime_error("cannot make a folder for the sandbox in " + name + ": " + std::strerror(errno));
        dir_ = name;
        const char *id = std::getenv(variable::sandbox_id);
        // Others may pass through at 0711 but not list it; mkdtemp's own 0700 would stop them.
        if (geteuid() == 0 && (id == nullptr || *id == '\0'))
            chmod(dir_.c_str(), 0711);
        else
            give_to_sandbox(dir_);
    }
    ~Scratch()
    {
        // Not from a child that this process forked and that exits (as
        // Xlib's exit on a broken connection does): the folder is still ours.
        if (getpid() != owner_)
            return;
        std::error_code ignored;
        // The error_code overload does not throw on a failed removal, which in a destructor would
        // end the process.
        std::filesystem::remove_all(dir_, ignored);
    }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;

    const std::string &dir() const { return dir_; }

    std::string reachable(const std::string &path)
    {
        namespace fs = std::filesystem;
        if (geteuid() != 0)
            return path;
        // Keyed by the path as spelled; later changes to the original do not reach the copy.
        if (const auto found = copies_.find(path); found != copies_.end())
            return found->second;
        // A folder of its own: a process forked from this one copies too.
        std::string folder = dir_ + "/copy-XXXXXX";
        if (mkdtemp(folder.data()) == nullptr)
            throw std::runtime_error("cannot make a folder in " + dir_ + ": " + std::strerror(errno));
        const fs::path copy = fs::path(folder) / fs::path(path).filename();
        fs::copy(path, copy, fs::copy_options::recursive);
        // A file of 0600 becomes 0744, and one of 0700 becomes 0755, as does a folder.
        const auto readable = [](const fs::path &p) {
            const auto mode = fs::status(p).permissions();
            const bool runs = fs::is_directory(p) || (mode & fs::perms::owner_exec) != fs::perms::none;
            fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read |
                                   (runs ? fs::perms::group_exec | fs::perms::others_exec : fs::perms::none));
        };
        // mkdtemp left this parent at 0700, which would bar the way to the copy.
        readable(folder);
        readable(copy);
        if (fs::is_directory(copy))
            for (const auto &entry : fs::recursive_directory_iterator(copy))
                readable(entry.path());
        // Recorded only once copied and opened up, so a call that threw midway is tried afresh.
        return copies_[path] = copy.string();
    }

private:
    pid_t owner_ = getpid();
    std::string dir_;
    std::map<std::string, std::string> copies_;
};

Scratch &scratch()
{
    static Scratch instance;
    return instance;
}

} // namespace

SandboxUser sandbox_user()
{
    if (const char *id = std::getenv(variable::sandbox_id); id != nullptr && *id != '\0') {
        char *end = nullptr;
        const unsigned long value = std::strtoul(id, &end, 10);
        // Accepts 1879048192 to 1879113727 in decimal; trailing letters are refused, and an
        // overflow gives ULONG_MAX, which is out of range.
        if (*end != '\0' || value < sandbox_id_first || value >= sandbox_id_first + sandbox_id_count)
            throw std::runtime_error(std::string(variable::sandbox_id) + " is not an id kept for the sandbox: " + id);
        return {static_cast<uid_t>(value), static_cast<gid_t>(value)};
    }
    const passwd *nobody = getpwnam("nobody");
    if (nobody == nullptr)
        throw std::runtime_error("no user nobody to run the sandbox as");
    return {nobody->pw_uid, nobody->pw_gid};
}

SandboxUser sandbox_user_of(uid_t id)
{
    // The same number serves as the group.
    return id != 0 ? SandboxUser{id, id} : sandbox_user();
}

const std::string &sandbox_scratch()
{
    return scratch().dir();
}

std::string reachable_by_sandbox(const std::string &path)
{
    return scratch().reachable(path);
}

void give_to_sandbox(const std::string &dir, SandboxUser user)
{
    if (geteuid() != 0)
        return;
    // Changes the folder itself, not what is already in it.
    if (chown(dir.c_str(), user.uid, user.gid) != 0 || chmod(dir.c_str(), 0700) != 0)
        throw std::runtime_error("cannot give " + dir + " to the sandbox's user: " + std::strerror(errno));
}

} // namespace harness
