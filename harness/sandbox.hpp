// A bubblewrap sandbox for programs that make conform runs but did not
// write: no network but the X server's socket, a minimal read-only root, a
// private /tmp and HOME of bounded size, its own PID namespace, an empty
// environment, a seccomp filter, and bounded tasks and memory where a
// cgroup can be made. Run as root, it first drops to the user nobody, as
// bwrap would otherwise keep root's access to root's files.
#pragma once

#include "sandbox_scratch.hpp"

#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

namespace harness {

// What the sandboxed program may see besides that root: files and folders
// bound at their own paths.
struct SandboxSpec {
    std::vector<std::string> read_only;
    std::vector<std::string> writable; // folders
};

// The size of each folder that the sandbox may write in (its /tmp, HOME and
// /dev/shm): tmpfs, gone with it.
inline constexpr long long sandbox_folder_size = 64LL << 20;
// The largest file that it may write anywhere (RLIMIT_FSIZE): its output,
// caught in files outside, and a tool's report, such as a trace of many
// frames.
inline constexpr rlim_t sandbox_file_size = rlim_t{256} << 20;

// Where a tool that runs the program writes its report (Spawn::tool_report),
// in a sandbox or not: the last descriptor below a limit of 1024, which the
// program is given. valgrind keeps the top of that range for itself, so the
// program under it cannot write there.
inline constexpr int tool_report_descriptor = 1023;

// Whether tasks and memory are bounded: a cgroup could be made.
bool sandbox_bounds_tasks_and_memory();

// One sandbox for one process: what to run, the descriptors to hand it, and
// the cgroup that holds it.
class Sandbox {
public:
    // `env` is all the environment the program gets; DISPLAY and XAUTHORITY
    // in it name the X server to let in. `report`, where given, reaches the
    // program as tool_report_descriptor (see child_process.hpp).
    Sandbox(const SandboxSpec &spec, const std::vector<std::string> &argv,
            const std::vector<std::pair<std::string, std::string>> &env, int report = -1);
    ~Sandbox();
    Sandbox(const Sandbox &) = delete;
    Sandbox &operator=(const Sandbox &) = delete;

    const std::vector<std::string> &argv() const { return argv_; }
    // To hand down as descriptors 3, 4, ...
    const std::vector<int> &descriptors() const { return pass_; }
    // The cgroup.procs files that the child writes itself into before exec.
    const std::vector<std::string> &cgroup_procs() const { return procs_; }
    // Where no cgroup could be made, the limits that the child sets on
    // itself instead: tasks of its user (which, unlike root, has them
    // counted, though for all its processes at once) and data memory
    // (address space would not do: llvmpipe's threads reserve 2.45 GB of
    // it). Zero where a cgroup holds it.
    unsigned long process_limit() const { return process_limit_; }
    unsigned long data_limit() const { return data_limit_; }
    // Once started (`outer`: bwrap's process): the program's own process
    // ID, as seen from outside; -1 if it never started.
    pid_t program_pid(pid_t outer, int timeout_ms);
    // Once bwrap has ended: the program's own wait status, if it told it.
    bool program_status(int &raw);
    // Once bwrap has ended: whether the program was started at all; if
    // not, the sandbox could not be made, which is no fault of the program.
    bool program_started() const { return status_text_.rfind("started\n", 0) == 0; }
    // Ends everything left in its cgroup.
    void kill_all();

private:
    std::vector<std::string> argv_;
    std::vector<int> pass_;
    int info_read_ = -1, status_read_ = -1;
    std::vector<std::string> cgroups_;
    std::vector<std::string> procs_;
    std::string status_text_; // the reaper's: "started\n", then the wait status
    void read_status(int timeout_ms);
    void let_in(const std::vector<std::pair<std::string, std::string>> &env);
    unsigned long process_limit_ = 0, data_limit_ = 0;
};

} // namespace harness
