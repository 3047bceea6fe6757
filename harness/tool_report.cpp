#include "tool_report.hpp"

#include "sandbox_scratch.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace harness {

ToolReport::ToolReport() : path_(sandbox_scratch() + "/report-XXXXXX")
{
    fd_ = mkostemp(path_.data(), O_CLOEXEC);
    if (fd_ < 0)
        throw std::runtime_error("cannot make a report file in " + sandbox_scratch() + ": " + std::strerror(errno));
    // The tool reopens it by its descriptor (apitrace, as /proc/self/fd/N),
    // as the sandbox's user.
    if (geteuid() == 0 && fchown(fd_, sandbox_user().pw_uid, sandbox_user().pw_gid) != 0) {
        const int error = errno;
        close(fd_);
        unlink(path_.c_str());
        throw std::runtime_error("cannot hand " + path_ + " to the sandbox's user: " + std::strerror(error));
    }
}

ToolReport::~ToolReport()
{
    close(fd_);
    unlink(path_.c_str());
}

std::string ToolReport::text(size_t limit) const
{
    std::ifstream in(path_, std::ios::binary);
    std::string text(limit, '\0');
    in.read(text.data(), static_cast<std::streamsize>(limit));
    text.resize(static_cast<size_t>(in.gcount()));
    return text;
}

} // namespace harness
