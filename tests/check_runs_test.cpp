// A check process that make conform kills at its deadline leaves to conform
// what its program left behind, where no PID namespace or cgroup holds the
// sandbox (Landlock alone): a daemon in a session of its own, out of reach
// of the process group that the kill ends. conform ends it.

#include "run/check_runs.hpp"

#include "proc.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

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
