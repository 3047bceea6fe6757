#include "sandbox_facts.hpp"

#include "language.hpp"

#include "landlock.hpp"
#include "sandbox.hpp"
#include "sandbox_probe.hpp"

#include <cstdio>

#include <unistd.h>

using namespace harness;

namespace conform {

// Where a sandbox can be had: nothing to say, or what bounds it where no
// cgroup can be made. Once a run, and only where a program is to run.
std::string sandbox_bounds(bool sandboxed)
{
    if (!sandboxed)
        return N_("none: the programs ran unsandboxed, with the rights of whoever ran the check");
    if (sandbox_bounds_tasks_and_memory() && sandbox_bounds_cpu())
        return N_("a cgroup of its own for each program: at most 256 tasks, 1 GiB of memory and the time of 2 CPUs");
    if (sandbox_bounds_tasks_and_memory())
        return N_("a cgroup of its own for each program: at most 256 tasks and 1 GiB of memory; no bound on its CPU "
                  "time, as this machine's cgroups have no cpu controller to give");
    return N_("no cgroup could be made here (as root, one can), so the sandbox bounds its user's tasks, all checks "
              "together, and each process's data memory instead, not a program's whole; nor is a program's CPU time "
              "bounded, but each process's (300 s)");
}

// What a sandbox weaker than bubblewrap's does not guarantee, for the lines
// and pages.
static std::string weaker_sandbox_lacks(SandboxKind kind)
{
    if (kind == SandboxKind::Landlock && harness::landlock_abi() < harness::landlock_with_signals)
        return _("it has no namespaces of its own: each program runs as you and sees the machine's processes, and "
                 "may signal yours; Landlock keeps it to its own files");
    if (kind == SandboxKind::Landlock)
        return _("it has no namespaces of its own: each program runs as you and sees the machine's processes, "
                 "though Landlock keeps it to its own files and signals");
    if (kind != SandboxKind::Fallback)
        return "";
    if (harness::landlock_abi() == 0)
        return _("it has no namespaces of its own, and this kernel no Landlock: the program sees the machine's "
                 "processes and its world-writable folders, though it runs as a user of its own");
    return _("it has no namespaces of its own: each program sees the machine's processes, though Landlock keeps it "
             "to its own files and signals, and each submission runs as a user of its own");
}

// What the sandbox is made of, in the order they are put on.
static std::vector<std::string> sandbox_layers(SandboxKind kind)
{
    std::vector<std::string> layers;
    if (kind == SandboxKind::Bubblewrap)
        layers.emplace_back(N_("namespaces of its own (bubblewrap)"));
    if (geteuid() == 0)
        layers.emplace_back(N_("a user of its own for each submission"));
    layers.emplace_back(N_("a seccomp filter"));
    if (harness::landlock_abi() >= harness::landlock_with_signals)
        layers.emplace_back(N_("Landlock, for files, TCP and signals"));
    else if (harness::landlock_abi() > 0)
        layers.emplace_back(N_("Landlock, for files and TCP"));
    layers.emplace_back(N_("bounds on time, files and output"));
    return layers;
}

// Why a sandbox cannot check more than one submission a run: where a
// program could signal, or read, another's. Empty where it can.
static std::string one_submission_a_run(SandboxKind kind)
{
    if (kind == SandboxKind::Landlock && harness::landlock_abi() < harness::landlock_with_signals)
        return format(_("this kernel's Landlock (version %d) cannot keep a program's signals in, which takes version "
                        "%d (Linux 6.12)"),
                      harness::landlock_abi(), harness::landlock_with_signals);
    if (kind == SandboxKind::Fallback && harness::landlock_abi() == 0)
        return _("this kernel has no Landlock, which keeps a program of the fallback sandbox from the files that "
                 "another may read");
    return "";
}

std::string take_the_sandbox(RunFacts &facts, size_t submissions)
{
    if (auto why = sandbox_unavailable(); !why.empty()) {
        std::fprintf(stderr, _("conform: CHECKER ERROR: %s\n"), why.c_str());
        return why;
    }
    facts.sandbox = name_of(*sandbox_kind());
    facts.lacks = weaker_sandbox_lacks(*sandbox_kind());
    facts.layers = sandbox_layers(*sandbox_kind());
    // Where its programs could signal or read the user's processes and
    // files, one submission's could those of another.
    if (auto why = one_submission_a_run(*sandbox_kind()); !why.empty() && submissions > 1) {
        std::fprintf(stderr, _("conform: CHECKER ERROR: %s: check one submission a run\n"), why.c_str());
        return why;
    }
    if (sandbox_kind() != SandboxKind::Bubblewrap)
        std::fprintf(stderr, _("conform: %s; the programs run in the %s sandbox instead: %s\n"),
                     bubblewrap_unavailable().c_str(), facts.sandbox.c_str(),
                     sandbox_kind() == SandboxKind::Fallback
                         ? _("each submission's as a user of its own, under the same seccomp filter and bounds, "
                             "with no namespaces of their own")
                         : _("as you, under Landlock and the same seccomp filter and bounds, with no namespaces of "
                             "their own"));
    facts.bounds = sandbox_bounds(true);
    if (!sandbox_bounds_tasks_and_memory())
        std::fprintf(stderr, "conform: %s\n", shown_name(facts.bounds).c_str());
    return "";
}

} // namespace conform
