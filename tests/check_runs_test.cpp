// A check process that make conform kills at its deadline leaves to conform
// what its program left behind, where no PID namespace or cgroup holds the
// sandbox (Landlock alone): a daemon in a session of its own, out of reach
// of the process group that the kill ends. conform ends it.

#include "run/check_runs.hpp"

#include "proc.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

// In a child of the test, which adopts orphans as conform's main does: its
// exit code says what failed.
[[noreturn]] static void kill_a_run_at_its_deadline()
{
    harness::adopt_orphans();
    std::string printed;
    std::vector<conform::Run> runs(1);
    runs[0].spawn.argv = {"/bin/sh", "-c", "setsid sleep 60 & echo $!; exec sleep 60"};
    runs[0].timeout = std::chrono::seconds(1);
    runs[0].done = [&](const std::optional<harness::ExitStatus> &, const std::string &output, bool) {
        printed = output;
    };
    conform::run_all(runs, 1);
    const auto daemon = static_cast<pid_t>(std::strtol(printed.c_str(), nullptr, 10));
    int failed = daemon > 0 ? 0 : 3;
    if (daemon > 0 && (kill(daemon, 0) == 0 || errno != ESRCH))
        failed = 4;
    harness::end_children();
    std::_Exit(failed);
}

TEST(RunAll, EndsWhatARunKilledAtItsDeadlineLeft)
{
    EXPECT_EXIT(kill_a_run_at_its_deadline(), ::testing::ExitedWithCode(0), "");
}

// Beside other work that keeps every core busy, conform takes half the
// cores, not all and not none: a loaded machine checks slower, and still
// checks.
TEST(FreeCpus, GiveWayToOtherWorkButNeverBelowHalf)
{
    const int all = conform::cpus();
    const int own = conform::free_cpus();
    EXPECT_GE(own, std::max(1, all / 2));
    EXPECT_LE(own, all);
    std::vector<pid_t> loops;
    for (int i = 0; i < all + 2; ++i) {
        const pid_t pid = fork();
        if (pid < 0)
            break; // what was started still ends below
        // A loop with no side effect may be compiled away (Clang does):
        // the child would then go on as the test.
        if (pid == 0) {
            for (volatile unsigned long spins = 0;; spins = spins + 1) {
            }
            _exit(0);
        }
        loops.push_back(pid);
    }
    // The kernel counts them as running once they are scheduled.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int loaded = conform::free_cpus();
    while (loaded != std::max(1, all / 2) && std::chrono::steady_clock::now() < deadline)
        loaded = conform::free_cpus();
    for (const pid_t pid : loops) {
        if (pid <= 0)
            continue;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    EXPECT_EQ(loops.size(), static_cast<size_t>(all + 2));
    EXPECT_EQ(loaded, std::max(1, all / 2));
    EXPECT_GE(conform::runs_that_fit_in_memory(), 1);
}
