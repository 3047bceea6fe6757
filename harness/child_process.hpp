// A child process started from an argument vector, with a changed environment,
// its output caught in files, and killed when the owner goes away.
#pragma once

#include "proc.hpp"
#include "sandbox.hpp"

#include <chrono>
#include <csignal>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace harness {

struct ExitStatus {
    bool signaled = false; // ended by a signal rather than by exit()
    int code = 0;          // exit status, or the signal number
    bool core_dumped = false;

    bool exited_with(int status) const { return !signaled && code == status; }
    std::string describe() const;
};

struct Spawn {
    std::vector<std::string> argv;
    // Variables to set; an empty optional removes the variable.
    std::map<std::string, std::optional<std::string>> env;
    // When true, stdout and stderr go to files that output() reads;
    // otherwise they are the parent's.
    bool capture_output = true;
    // A descriptor of the caller's for the report of a tool that runs the
    // program (valgrind's --xml-fd, apitrace's trace; see tool_report.hpp),
    // handed down as `tool_report_descriptor`.
    int tool_report = -1;
    // Runs it in a sandbox (see sandbox.hpp): then `env` is all of its
    // environment, and pid(), signal() and the readings are of the program
    // itself, not of the sandbox around it.
    std::optional<SandboxSpec> sandbox = std::nullopt;
    // Of what it prints on each of stdout and stderr, at most this many
    // bytes are kept for output() and the rest is said in a line; 0: all.
    size_t output_limit = 0;
    // What it gets when its parent dies: SIGKILL, so that nothing is left;
    // an X server gets SIGTERM, so that it removes its lock and socket, which
    // another server would otherwise take over from under a third.
    int death_signal = SIGKILL;
};

// What make conform keeps of what a program prints, on each stream.
inline constexpr size_t program_output_limit = size_t{64} * 1024;

class ChildProcess {
public:
    explicit ChildProcess(const Spawn &spawn);
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // The status once the process has ended, or nothing while it runs.
    std::optional<ExitStatus> poll();
    std::optional<ExitStatus> wait_for_exit(std::chrono::steady_clock::duration timeout);
    bool running() { return !poll(); }

    void signal(int signo);
    // The same, to every process of its group: what it started too.
    void signal_group(int signo) const;
    // SIGKILL and reap; a no-op once the process has ended.
    ExitStatus kill();

    std::string stdout_text() const;
    std::string stderr_text() const;
    std::string output() const { return stdout_text() + stderr_text(); }

    // Read from /proc while the process runs: resident memory in bytes, and
    // CPU time in seconds, summed over its threads.
    long resident_bytes() const;
    // Whether it is stopped by a signal (SIGSTOP), as /proc tells.
    bool stopped() const;
    pid_t pid() const { return program_pid_ > 0 ? program_pid_ : pid_; }
    // Once it has ended, in a sandbox that could not be made (the program
    // never started): what the sandbox said. The checker's trouble, not the
    // program's.
    const std::optional<std::string> &sandbox_failure() const { return sandbox_failure_; }
    double cpu_seconds() const;

private:
    pid_t pid_ = -1;
    std::unique_ptr<Sandbox> sandbox_;
    pid_t program_pid_ = -1; // in a sandbox
    std::optional<ExitStatus> status_;
    std::optional<std::string> sandbox_failure_;
    void ended(int raw);
    size_t output_limit_ = 0;
    int out_fd_ = -1;
    int err_fd_ = -1;
};

} // namespace harness
