#include "tool_report.hpp"

#include "deadline.hpp"
#include "sandbox_scratch.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace harness {

// As root, a folder of root's alone in the scratch folder: the program runs
// as the sandbox's user, and without bubblewrap's mounts it must not reach the report
// by its path, which only the tool's descriptor leads to.
static std::string reports_folder()
{
    if (geteuid() != 0)
        return sandbox_scratch();
    std::string dir = sandbox_scratch() + "/reports";
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot make " + dir + ": " + std::strerror(errno));
    return dir;
}

ToolReport::ToolReport(Kind kind) : kind_(kind)
{
    if (kind_ == Kind::Stream) {
        int ends[2] = {-1, -1};
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            throw std::runtime_error(std::string("cannot make a report stream: ") + std::strerror(errno));
        read_fd_ = ends[0];
        fd_ = ends[1];
        shutdown(read_fd_, SHUT_WR);
        reader_ = std::thread([this] { drain(); });
        return;
    }
    path_ = reports_folder() + "/report-XXXXXX";
    fd_ = mkostemp(path_.data(), O_CLOEXEC);
    if (fd_ < 0)
        throw std::runtime_error("cannot make a report file " + path_ + ": " + std::strerror(errno));
    // The tool reopens it by its descriptor (apitrace, as /proc/self/fd/N),
    // as the sandbox's user.
    if (const SandboxUser user = sandbox_user(); geteuid() == 0 && fchown(fd_, user.uid, user.gid) != 0) {
        const int error = errno;
        close(fd_);
        unlink(path_.c_str());
        throw std::runtime_error("cannot hand " + path_ + " to the sandbox's user: " + std::strerror(error));
    }
}

ToolReport::~ToolReport()
{
    stop_ = true;
    if (reader_.joinable())
        reader_.join();
    if (fd_ >= 0)
        close(fd_);
    if (read_fd_ >= 0)
        close(read_fd_);
    if (!path_.empty())
        unlink(path_.c_str());
}

void ToolReport::drain()
{
    char buffer[1 << 16];
    while (!stop_) {
        pollfd pfd{read_fd_, POLLIN, 0};
        if (::poll(&pfd, 1, 100) <= 0)
            continue;
        const ssize_t n = read(read_fd_, buffer, sizeof buffer);
        if (n <= 0)
            break;
        const std::lock_guard<std::mutex> lock(mutex_);
        if (received_.size() < default_limit)
            received_.append(buffer, static_cast<size_t>(n));
    }
    ended_ = true;
}

std::string ToolReport::text(size_t limit)
{
    if (kind_ == Kind::File) {
        std::ifstream in(path_, std::ios::binary);
        std::string held(limit, '\0');
        in.read(held.data(), static_cast<std::streamsize>(limit));
        held.resize(static_cast<size_t>(in.gcount()));
        return held;
    }
    // Ours closed, the stream ends once the tool's copies are gone; one
    // that something still holds open gives what came so far.
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    wait_until([&] { return ended_.load(); }, std::chrono::seconds(5));
    const std::lock_guard<std::mutex> lock(mutex_);
    return received_.substr(0, limit);
}

} // namespace harness
