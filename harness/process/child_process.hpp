// A child process started from an argument vector, with a changed environment,
// its output caught in files, and killed when the owner goes away.
#pragma once

#include "posix.hpp"
#include "proc.hpp"

#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/types.h>

namespace harness {

struct ExitStatus {
    bool signaled = false; // ended by a signal rather than by exit()
    int code = 0;          // exit status, or the signal number
    bool core_dumped = false;

    bool exited_with(int status) const { return !signaled && code == status; }
    std::string describe() const;
};

// Where a tool that runs the program writes its report (Spawn::tool_report):
// the last descriptor below a limit of 1024, which the program is given.
// valgrind keeps the top of that range for itself, so the program under it
// cannot write there.
inline constexpr int tool_report_descriptor = 1023;

// What fork and exec make of a child, all of it known before fork.
struct LaunchPlan {
    std::vector<std::string> argv;
    std::vector<std::string> env; // NAME=VALUE, all of it
    std::vector<int> pass;        // to become descriptors 3, 4, ...
    int report = -1;              // to become tool_report_descriptor
    // The cgroup.procs files that the child writes itself into before exec.
    std::vector<std::string> cgroup_procs;
    // Limits the child sets on itself; 0 leaves one as it is.
    rlim_t processes = 0, data = 0, file_size = 0;
    rlim_t cpu_seconds = 0; // SIGXCPU then, SIGKILL a little later
};

// What a program can be run inside, as make conform's sandbox (sandbox.hpp):
// it turns the program's plan into the plan of what runs it, and then tells
// of the program within, which the process started knows nothing of.
class Enclosure {
public:
    virtual ~Enclosure() = default;
    // `program.env` holds only the variables that the program is given.
    virtual LaunchPlan enclose(const LaunchPlan &program) = 0;
    // Once `outer`, what was started, runs: the program's own process ID;
    // -1 if it never started.
    virtual pid_t program_pid(pid_t outer) = 0;
    // Once `outer` has ended: whether the program started at all, and its
    // own wait status, where it was told.
    virtual bool program_started() = 0;
    virtual std::optional<int> program_status() = 0;
    // Where it never started: why, from what it printed (`said`).
    virtual std::string never_started(const std::string &said) const = 0;
    // Ends every process that it holds.
    virtual void kill_all() = 0;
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
    // Runs it inside what this makes, one for each process (a sandbox: see
    // sandbox.hpp). Then `env` is all of its environment, and pid(),
    // signal() and the readings are of the program itself, not of what
    // runs it.
    std::function<std::unique_ptr<Enclosure>()> enclosure;
    // Of what it prints on each of stdout and stderr, at most this many
    // bytes are kept for output() and the rest is said in a line; 0: all.
    size_t output_limit = 0;
    // What it gets when its parent dies: SIGKILL, so that nothing is left;
    // an X server gets SIGTERM, so that it removes its lock and socket, which
    // another server would otherwise take over from under a third.
    int death_signal = SIGKILL;
};

// Ends every child of this process that no ChildProcess started: the
// orphans that a program left where no PID namespace or cgroup holds its
// sandbox (see adopt_orphans), between two checks of one process.
void end_orphans();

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
    // Once it has ended, in an enclosure that could not be made (the
    // program never started): what the enclosure said. The checker's
    // trouble, not the program's.
    const std::optional<std::string> &enclosure_failure() const { return enclosure_failure_; }
    double cpu_seconds() const;

private:
    pid_t pid_ = -1;
    std::unique_ptr<Enclosure> enclosure_;
    pid_t program_pid_ = -1; // in an enclosure
    std::optional<ExitStatus> status_;
    std::optional<std::string> enclosure_failure_;
    void ended(int raw);
    size_t output_limit_ = 0;
    Descriptor out_;
    Descriptor err_;
};

} // namespace harness
