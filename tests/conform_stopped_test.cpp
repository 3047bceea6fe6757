// make conform stopped before its end, as a teacher's Ctrl-C, Slurm's
// scancel or a kill stops it, while its checks run: it leaves no folder,
// no cgroup and no process behind, in bubblewrap or in the fallback, which
// has no PID namespace to end with it, nor in an ordinary user's Landlock
// sandbox, which has no cgroup either (tests/hostile_as_user.sh): not even
// a daemon of a program.

#include "child_process.hpp"
#include "contract.hpp"
#include "deadline.hpp"
#include "posix.hpp"
#include "proc.hpp"
#include "sandbox_cgroups.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace harness;

struct Stop {
    const char *name;
    int signal;
    bool whole_group;    // a terminal's Ctrl-C reaches the foreground group
    const char *sandbox; // as demanded; "" for the one the machine gives

    friend void PrintTo(const Stop &s, std::ostream *os) { *os << s.name; }
};

// A process as /proc tells it apart from a later one with its pid: the
// pid, and when it started ("" once it is gone, or a zombie).
using Process = std::pair<pid_t, std::string>;

static std::string started(pid_t pid)
{
    std::istringstream fields(read_file("/proc/" + std::to_string(pid) + "/stat"));
    std::string field, state;
    fields.ignore(std::numeric_limits<std::streamsize>::max(), ')');
    fields >> state;
    for (int i = 0; i < 19 && fields >> field; ++i) // to the 22nd: starttime
        ;
    return state.empty() || state == "Z" ? "" : field;
}

static bool still_runs(const Process &p)
{
    return !p.second.empty() && started(p.first) == p.second;
}

// The sandboxes' cgroups that these processes made between `after` and
// `before` (a cgroup named for a process long gone may have its pid).
static std::vector<std::string> cgroups_made_by(const std::set<Process> &makers, std::filesystem::file_time_type after,
                                                std::filesystem::file_time_type before)
{
    std::set<pid_t> pids;
    for (const auto &p : makers)
        pids.insert(p.first);
    std::vector<std::string> found;
    for (const auto &cgroup : sandbox_cgroups()) {
        const std::string name = std::filesystem::path(cgroup.path).filename().string();
        const auto maker =
            static_cast<pid_t>(std::strtol(name.c_str() + std::strlen("exercicio1-sandbox-"), nullptr, 10));
        if (pids.count(maker) > 0 && cgroup.made >= after && cgroup.made <= before)
            found.push_back(cgroup.path);
    }
    return found;
}

// The signals as a shell's background job, or a CI runner, may leave them
// to the tests while it lasts: SIGINT and SIGQUIT ignored, SIGTERM blocked.
// What is started gets each as a terminal gives it all the same.
class SignalsAsARunnerLeavesThem {
public:
    SignalsAsARunnerLeavesThem()
    {
        struct sigaction ignored {};
        ignored.sa_handler = SIG_IGN;
        sigaction(SIGINT, &ignored, &int_);
        sigaction(SIGQUIT, &ignored, &quit_);
        sigset_t term;
        sigemptyset(&term);
        sigaddset(&term, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &term, &mask_);
    }
    ~SignalsAsARunnerLeavesThem()
    {
        pthread_sigmask(SIG_SETMASK, &mask_, nullptr);
        sigaction(SIGQUIT, &quit_, nullptr);
        sigaction(SIGINT, &int_, nullptr);
    }
    SignalsAsARunnerLeavesThem(const SignalsAsARunnerLeavesThem &) = delete;
    SignalsAsARunnerLeavesThem &operator=(const SignalsAsARunnerLeavesThem &) = delete;

private:
    struct sigaction int_ {};
    struct sigaction quit_ {};
    sigset_t mask_{};
};

class ConformStopped : public ::testing::TestWithParam<Stop> {};

TEST_P(ConformStopped, LeavesNothingBehind)
{
    const Stop &stop = GetParam();
    if (std::string(stop.sandbox) == "fallback" && geteuid() != 0)
        GTEST_SKIP() << "only root may demand the fallback sandbox";
    // Where its scratch folder goes: as /tmp, open to the sandboxes' users.
    const auto began = std::filesystem::file_time_type::clock::now();
    const TempFolder folder("exercicio1-stopped-");
    const char *dir = folder.path().c_str();
    chmod(dir, 0711);
    const std::string staging = std::string(dir) + "/scratch";
    std::filesystem::create_directory(staging);
    chmod(staging.c_str(), 0711);
    Spawn spawn;
    spawn.argv = {CONFORM, std::string(dir) + "/report", "--program", EXERCICIO1_BINARY, "--program", LEAVES_A_DAEMON};
    spawn.env = {{variable::staging, staging},
                 {"CONFORM_SANDBOX", *stop.sandbox != '\0' ? std::optional<std::string>(stop.sandbox) : std::nullopt}};
    const auto launched = [&] {
        const SignalsAsARunnerLeavesThem runner;
        return std::make_unique<ChildProcess>(spawn);
    }();
    ChildProcess &conform = *launched;
    // Stopped once its check processes run, each with what it made, and a
    // program has left its daemon beside it.
    std::set<Process> seen;
    const auto look = [&] {
        bool checks = false;
        int daemons = 0;
        for (const pid_t pid : process_tree(conform.pid())) {
            seen.insert({pid, started(pid)});
            checks = checks || command_of(pid).rfind("exercicio1_chec", 0) == 0;
            daemons += command_of(pid).rfind("leaves_a_daemo", 0) == 0 ? 1 : 0;
        }
        return checks && daemons >= 2;
    };
    // (As root, once they have made their sandboxes' cgroups too.)
    const auto made = [&] {
        return geteuid() != 0 || !cgroups_made_by(seen, began, std::filesystem::file_time_type::clock::now()).empty();
    };
    const bool checking =
        wait_until([&] { return (look() && !std::filesystem::is_empty(staging) && made()) || !conform.running(); },
                   std::chrono::seconds(60));
    ASSERT_TRUE(checking && conform.running()) << "no check ran within 60 s\n" << conform.output();
    look();
    const auto stopped_at = std::filesystem::file_time_type::clock::now();
    ASSERT_EQ(stop.whole_group ? killpg(conform.pid(), stop.signal) : kill(conform.pid(), stop.signal), 0);
    const auto status = conform.wait_for_exit(std::chrono::seconds(30));
    ASSERT_TRUE(status) << "still running 30 s after " << stop.name;
    EXPECT_TRUE(status->signaled && status->code == stop.signal) << status->describe() << "\n" << conform.output();
    // What it left is removed by then, or a moment later.
    const auto nothing_left = [&] {
        return std::none_of(seen.begin(), seen.end(), still_runs) && std::filesystem::is_empty(staging) &&
               cgroups_made_by(seen, began, stopped_at).empty();
    };
    EXPECT_TRUE(wait_until(nothing_left, std::chrono::seconds(20)));
    for (const auto &p : seen)
        if (still_runs(p)) {
            ADD_FAILURE() << p.first << " (" << command_of(p.first) << ") was left";
            kill(p.first, SIGKILL); // it goes with the test, pass or fail
        }
    for (const auto &entry : std::filesystem::directory_iterator(staging))
        ADD_FAILURE() << entry.path() << " was left";
    for (const auto &cgroup : cgroups_made_by(seen, began, stopped_at))
        ADD_FAILURE() << cgroup << " was left";
}

INSTANTIATE_TEST_SUITE_P(Ways, ConformStopped,
                         ::testing::Values(Stop{"CtrlC", SIGINT, true, ""}, Stop{"Scancel", SIGTERM, false, ""},
                                           Stop{"Kill", SIGKILL, false, ""},
                                           Stop{"CtrlCInTheFallback", SIGINT, true, "fallback"},
                                           Stop{"KillInTheFallback", SIGKILL, false, "fallback"},
                                           Stop{"KillItsGroupInTheFallback", SIGKILL, true, "fallback"}),
                         [](const auto &info) { return std::string(info.param.name); });
