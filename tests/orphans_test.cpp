// Between two checks of one process, what a program left behind is ended,
// as where no PID namespace or cgroup holds the sandbox (Landlock alone):
// its orphans, come to the check process, and theirs; never a process that
// the checks started on purpose, such as the X server or the run handed on.

#include "child_process.hpp"
#include "deadline.hpp"
#include "proc.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sstream>

#include <unistd.h>

using namespace harness;

// The `count` pids that `script` printed, one a line. What it left may
// print after it has ended, into the same output: waited for.
static std::vector<pid_t> left_by(const std::string &script, size_t count)
{
    Spawn spawn;
    spawn.argv = {"/bin/sh", "-c", script};
    ChildProcess program(spawn);
    std::vector<pid_t> pids;
    wait_until(
        [&] {
            std::istringstream printed(program.stdout_text());
            pids.clear();
            for (pid_t pid = 0; printed >> pid;)
                pids.push_back(pid);
            return pids.size() >= count && !program.running();
        },
        std::chrono::seconds(10));
    return pids;
}

static bool exists(pid_t pid)
{
    return kill(pid, 0) == 0 || errno != ESRCH;
}

// In a child of the test, which it makes the orphans' reaper, as the
// checks' main does: its exit code says what failed.
[[noreturn]] static void end_orphans_in_a_child()
{
    adopt_orphans();
    Spawn kept_spawn;
    kept_spawn.argv = {"/bin/sleep", "60"};
    ChildProcess kept(kept_spawn);
    // A daemon, and a daemon with a child of its own, which comes to this
    // process only once its parent is ended.
    const auto orphans = left_by("sleep 60 & echo $!; (sleep 60 & echo $!; sleep 60; :) & echo $!", 3);
    int failed = orphans.size() == 3 ? 0 : 3;
    end_orphans();
    if (std::any_of(orphans.begin(), orphans.end(), exists))
        failed = 4;
    failed = exists(kept.pid()) ? failed : 5;
    // Whatever is left, as the test leaves no process behind.
    end_children();
    std::_Exit(failed);
}

TEST(OrphansEnded, AreWhatAProgramLeftAndNothingStartedOnPurpose)
{
    EXPECT_EXIT(end_orphans_in_a_child(), ::testing::ExitedWithCode(0), "");
}
