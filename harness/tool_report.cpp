#include "tool_report.hpp"

#include "sandbox_scratch.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace harness {

// As root, a folder of root's alone in the scratch folder: the program runs
// as nobody, and without bubblewrap's mounts it must not reach the report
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

ToolReport::ToolReport() : path_(reports_folder() + "/report-XXXXXX")
{
    fd_ = mkostemp(path_.data(), O_CLOEXEC);
    if (fd_ < 0)
        throw std::runtime_error("cannot make a report file " + path_ + ": " + std::strerror(errno));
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
