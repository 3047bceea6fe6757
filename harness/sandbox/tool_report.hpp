// What a tool running a program (valgrind, apitrace) writes its report to,
// on a descriptor handed down to it (Spawn::tool_report).
//
// A file, for a tool inside the program's own process that opens it again
// by /proc/self/fd (apitrace): it lies in the scratch folder, whose path the
// program cannot name from inside its sandbox. Or a stream, for a tool that
// writes from a descriptor of its own (valgrind): one end of a socket pair,
// which nothing can open again to truncate, and which the sandbox lets no
// program write to or copy at its number (see sandbox_seccomp).
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

namespace harness {

class ToolReport {
public:
    enum class Kind { File, Stream };
    static constexpr size_t default_limit = size_t{16} << 20;

    explicit ToolReport(Kind kind = Kind::File);
    ~ToolReport();
    ToolReport(const ToolReport &) = delete;
    ToolReport &operator=(const ToolReport &) = delete;

    int fd() const { return fd_; }
    const std::string &path() const { return path_; } // a file's
    // What it holds, at most `limit` bytes. A stream's is all that came
    // until every writer closed it: call it once the tool has ended.
    std::string text(size_t limit = default_limit);

private:
    void drain(); // a stream's reader, so that a long report never blocks the tool

    Kind kind_;
    std::string path_;
    int fd_ = -1;
    int read_fd_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::string received_;
    std::atomic<bool> ended_{false}, stop_{false};
};

} // namespace harness
