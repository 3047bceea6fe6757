// A check process that make conform kills at its deadline leaves to conform
// what its program left behind, where no PID namespace or cgroup holds the
// sandbox (Landlock alone): a daemon in a session of its own, out of reach
// of the process group that the kill ends. conform ends it.

#include "run/check_runs.hpp"
#include "run/progress.hpp"

#include "proc.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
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

// The time left comes from the pace at which submissions were done since
// the first: none before two are done, since the first is done late (its
// checks run beside those of many others).
struct Pace {
    const char *name;
    size_t done, submissions;
    double first_done_at, now;
    std::optional<double> left;
};

static const Pace paces[] = {
    {"NoneDone", 0, 16, 0, 30, std::nullopt},
    {"OnlyTheFirst", 1, 16, 72, 72, std::nullopt},
    // Two more in 2 s after the first at 72 s: 13 left at one a second.
    {"ThreeDone", 3, 16, 72, 74, 13.0},
    {"AllButOne", 99, 100, 60, 158, 1.0},
    {"AllDone", 16, 16, 72, 79, std::nullopt},
};

TEST(Progress, TellsTheTimeLeftFromThePaceOfWhatIsDone)
{
    for (const auto &p : paces) {
        const auto left = conform::seconds_left(p.done, p.submissions, p.first_done_at, p.now);
        EXPECT_EQ(left.has_value(), p.left.has_value()) << p.name;
        if (left && p.left) {
            EXPECT_NEAR(*left, *p.left, 1e-9) << p.name;
        }
    }
}

// However long no check ends, a line comes: through a pipe, a plain one.
TEST(Progress, SpeaksAtLeastEverySoOftenThoughNoCheckEnds)
{
    FILE *told = std::tmpfile();
    ASSERT_NE(told, nullptr);
    const auto lines = [told] {
        std::fflush(told);
        std::rewind(told);
        std::string text;
        for (int c; (c = std::fgetc(told)) != EOF;)
            text += static_cast<char>(c);
        return text;
    };
    {
        conform::Progress progress(2, 20, harness::Clock::now(), told, false, std::chrono::milliseconds(50));
        EXPECT_TRUE(harness::wait_until(
            [&] {
                const std::string text = lines();
                return std::count(text.begin(), text.end(), '\n') >= 2;
            },
            std::chrono::seconds(10)))
            << lines();
        progress.check_done(false);
    }
    const std::string text = lines();
    EXPECT_EQ(text.substr(0, text.find('\n')), "0 of 2 checked (0 of 20 checks done)") << text;
    EXPECT_EQ(text.find('\r'), std::string::npos) << text;
    std::fclose(told);
}
