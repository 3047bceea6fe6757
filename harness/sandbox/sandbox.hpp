// A bubblewrap sandbox for programs that make conform runs but did not
// write: no network but the X server's socket, a minimal read-only root, a
// private /tmp and HOME of bounded size, its own PID namespace, an empty
// environment, a seccomp filter, and bounded tasks and memory where a
// cgroup can be made. Run as root, it first drops to the sandbox's user, as
// bwrap would otherwise keep root's access to root's files.
#pragma once

#include "child_process.hpp"
#include "posix.hpp"
#include "sandbox_reaped.hpp"
#include "sandbox_scratch.hpp"

#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

namespace harness {

// The CPU time that one program run may use (RLIMIT_CPU, each process of
// it): more than any check's 180 s at a core and a half, so that only a
// program that spins on many threads meets it.
inline constexpr rlim_t sandbox_cpu_seconds = 300;

// What the sandboxed program may see besides that root: files and folders
// bound at their own paths; and, where the caller is root, whom it runs as.
struct SandboxSpec {
    std::vector<std::string> read_only;
    std::vector<std::string> writable; // folders
    SandboxUser user = sandbox_user();
    rlim_t cpu_seconds = sandbox_cpu_seconds; // each process's CPU time (RLIMIT_CPU)
};

// The size of each folder that the sandbox may write in (its /tmp, HOME and
// /dev/shm): tmpfs, gone with it.
inline constexpr long long sandbox_folder_size = 64LL << 20;
// The largest file that it may write anywhere (RLIMIT_FSIZE): its output,
// caught in files outside, and a tool's report, such as a trace of many
// frames.
inline constexpr rlim_t sandbox_file_size = rlim_t{256} << 20;
// The X server's socket file, from DISPLAY (":N" or "unix:N").
std::string x_socket(const std::string &display);

// Whether tasks and memory are bounded: a cgroup could be made.
bool sandbox_bounds_tasks_and_memory();
// Whether its CPU time is bounded too: the cpu controller could be had.
bool sandbox_bounds_cpu();

// One bubblewrap sandbox for one process: what runs it and the
// descriptors to hand it.
class Sandbox final : public ReapedSandbox {
public:
    explicit Sandbox(SandboxSpec spec) : spec_(std::move(spec)) {}

    // The program's environment is all it gets; DISPLAY and XAUTHORITY in
    // it name the X server to let in. Its report, where given, reaches it
    // as tool_report_descriptor.
    LaunchPlan enclose(const LaunchPlan &program) override;
    pid_t program_pid(pid_t outer) override;

private:
    SandboxSpec spec_;
    std::vector<std::string> argv_;
    Descriptor info_read_;
    void let_in(const std::vector<std::string> &env);
};

} // namespace harness
