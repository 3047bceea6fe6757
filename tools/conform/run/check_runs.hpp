// Running many processes at once, as many as there are cores, each with a
// deadline: the checks of every submission, and the builds of sources.
#pragma once

#include "child_process.hpp"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace conform {

struct Run {
    harness::Spawn spawn;
    std::chrono::steady_clock::duration timeout;
    // Called once it has ended: its status, or nothing if it ran out of
    // time (it was killed then), what it printed, and whether it ran out
    // held back by a busy machine.
    std::function<void(const std::optional<harness::ExitStatus> &status, const std::string &output, bool held_back)>
        done;
};

int cpus();
// Of those, the ones that other work leaves free right now, and never
// fewer than half: a loaded machine checks slower, and still checks.
int free_cpus();

// What one run may take of the machine's memory, with room to spare: a
// class's checks, 30 at once, took some 0.8 GiB together.
inline constexpr double memory_of_a_run = 256.0 * 1024 * 1024;
// How many runs the memory available right now holds, at least one.
int runs_that_fit_in_memory();

// Whether each run's tasks are bounded on their own (a cgroup for each
// sandbox), or there is no sandbox. Without that, the bound is the user's as
// a whole, shared by every run at once: a program that forks without end
// would use it up for whatever runs beside it, so make conform keeps each
// submission's runs apart, as few at once as it can (see run_checks). It
// probes the sandbox: a run asks once.
bool runs_bound_their_own_tasks(bool sandboxed);

// Runs them all, `parallel` at a time, in the order given. Where this
// process adopts orphans (see adopt_orphans), it ends those that a run
// left as each run ends; nothing else may run beside it that a
// ChildProcess did not start.
void run_all(std::vector<Run> &runs, int parallel);

// The checks of the suite's checks binary, "Suite.Name" each, as its own
// machine-readable listing gives them.
std::vector<std::string> list_checks(const std::string &checks_binary, const std::string &scratch_dir);

} // namespace conform
