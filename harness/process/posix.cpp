/*
 * Small owners and helpers over descriptors, files and folders. What cannot be made throws with
 * errno's text, while a failed read or clean-up passes quietly. Whoever calls memory_file must
 * close the descriptor it returns, or hand it to a Descriptor. read_until takes its limit from a
 * Deadline, so a loaded machine gets longer.
 */
#include "posix.hpp"

#include "contract.hpp"
#include "deadline.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

namespace harness {

std::string read_file(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int memory_file(const char *name, const std::string &data)
{
    const int fd = memfd_create(name, MFD_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error(std::string("memfd_create: ") + std::strerror(errno));
    if (!data.empty() && write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size())) {
        // Kept first, as close() may change errno.
        const int error = errno;
        close(fd);
        throw std::runtime_error(std::string("memfd write: ") + std::strerror(error));
    }
    // The write left the offset at the end, where a reader would find nothing.
    lseek(fd, 0, SEEK_SET);
    return fd;
}

std::string read_until(int fd, int timeout_ms, const std::function<bool(const std::string &)> &enough)
{
    // In slices, so that a busy machine moves the deadline out.
    constexpr int slice_ms = 100;
    std::string text;
    Deadline deadline = Deadline::for_a_wait(std::chrono::milliseconds(timeout_ms));
    while (!enough(text)) {
        pollfd pfd{fd, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, std::min(timeout_ms, slice_ms));
        // A timeout of 0 never waits: the first poll that finds nothing ends it. With 250, each
        // poll waits at most 100 ms, and the deadline is asked after an empty one.
        if (ready < 0 || (ready == 0 && (timeout_ms == 0 || deadline.passed())))
            break;
        if (ready == 0)
            continue;
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

void Descriptor::reset(int fd)
{
    if (fd_ >= 0)
        close(fd_);
    fd_ = fd;
}

TempFolder::TempFolder(const std::string &prefix)
{
    // Under make conform, in its scratch folder: what a process killed at
    // its deadline, or by a signal, left there goes with that folder.
    const char *staging = std::getenv(variable::staging);
    std::string name = std::string(staging != nullptr && *staging != '\0' ? staging : "/tmp") + "/" + prefix + "XXXXXX";
    // mkdtemp writes the name it chose over the X's, so it needs a writable copy ending in a null.
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr)
        throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
    path_ = buffer.data();
}

TempFolder::~TempFolder()
{
    // With an error code, a failed removal is reported here and not thrown out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace harness
