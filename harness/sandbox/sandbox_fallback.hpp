// make conform's sandbox where bubblewrap cannot make its namespaces, as in
// most containers, whose seccomp profile refuses new user namespaces: for
// root only. The program runs as nobody, with no capability and no new
// privileges; under the same seccomp filter as bubblewrap's (no socket but
// AF_UNIX; no ptrace, mount, unshare or bpf); with the same limits and
// cgroup; with an empty environment and a HOME and TMPDIR of its own. What
// it must read it reads from copies that nobody may read; the caller's
// folders, the results and the rubric stay root's. Without namespaces it
// still sees the machine's processes and world-writable folders.
#pragma once

#include "child_process.hpp"
#include "posix.hpp"
#include "sandbox.hpp"
#include "sandbox_reaped.hpp"

#include <memory>
#include <string>
#include <vector>

namespace harness {

class FallbackSandbox final : public ReapedSandbox {
public:
    explicit FallbackSandbox(SandboxSpec spec) : spec_(std::move(spec)) {}
    ~FallbackSandbox() override;
    FallbackSandbox(const FallbackSandbox &) = delete;
    FallbackSandbox &operator=(const FallbackSandbox &) = delete;

    // The program's environment is all it gets, with a HOME, a TMPDIR and
    // the X server's cookie of its own; its paths of what it may read are
    // made those of the copies. Its report, where given, reaches it as
    // tool_report_descriptor.
    LaunchPlan enclose(const LaunchPlan &program) override;
    pid_t program_pid(pid_t outer) override;

private:
    SandboxSpec spec_;
    std::string box_; // its HOME and TMPDIR, nobody's
};

} // namespace harness
