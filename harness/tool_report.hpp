// A file that a tool running a program (valgrind, apitrace) writes its
// report to, on a descriptor handed down to it (Spawn::tool_report). It lies
// in the scratch folder, whose path the program cannot name from inside its
// sandbox: the program reaches it through that descriptor only.
#pragma once

#include <cstddef>
#include <string>

namespace harness {

class ToolReport {
public:
    ToolReport();
    ~ToolReport();
    ToolReport(const ToolReport &) = delete;
    ToolReport &operator=(const ToolReport &) = delete;

    int fd() const { return fd_; }
    const std::string &path() const { return path_; }
    // What it holds, at most `limit` bytes.
    std::string text(size_t limit = size_t{16} << 20) const;

private:
    std::string path_;
    int fd_ = -1;
};

} // namespace harness
