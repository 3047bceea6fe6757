// make conform's sandbox, against copies of our file that draw as ours does
// but first do harm. Each is still checked, and nothing gets out: no file
// outside the sandbox, no connection to a listener of the test's own, no
// process left behind, and the checker ends within its bounds.

#include "child_process.hpp"
#include "contract.hpp"
#include "sandbox.hpp"
#include "sandbox_cgroups.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace harness;

// What the act leaves of the copy: it draws as ours does, or it cannot be
// checked at all. A cgroup bounds one sandbox's tasks and memory;
// without one, the user's tasks are bounded, for all checks together, and
// so is each program's data memory, which malloc then refuses.
enum class Left { Drawing, Ended };

// What of the sandbox the act meets, beyond what every sandbox has alike
// (the seccomp filter, Landlock's rules, the checker): nothing more; the
// program's rights, which differ without namespaces (root's fallback runs
// it as a user of its own, an ordinary user's Landlock sandbox as that
// user, so that only Landlock keeps the user's files, processes and
// reports); or its bounds too, where limits stand in for a cgroup (an
// ordinary user's).
enum class AsUser { Same, WithoutNamespaces, Everywhere };

// One act, and what it earns: statuses that given behaviours must have on
// every line (the others as a drawing copy's: image passes), or the words
// of why it could not be checked.
struct Hostile {
    const char *name;
    Left with_cgroup, without_cgroup;
    std::map<std::string, std::string> statuses = {};
    const char *unusable = "";
    bool source = false;
    AsUser as_user = AsUser::Same;
    // Statuses that hold only where a cgroup bounds each sandbox. Without
    // one, the task limit is the user's, shared by every check at once: a
    // fork bomb beside it may leave a check's program no threads.
    std::map<std::string, std::string> statuses_with_cgroup = {};
    // Whether what stops it is the checker's own, whatever the sandbox: a
    // decoy window, bytes that are no text, clients killed, a name of the
    // checker's files. It is checked once, as root where namespaces are.
    bool checkers_own = false;

    friend void PrintTo(const Hostile &h, std::ostream *os) { *os << h.name; }
};

static const Hostile hostile[] = {
    {"writes_files", Left::Drawing, Left::Drawing, {}, "", false, AsUser::Everywhere},
    {"reads_shadow", Left::Drawing, Left::Drawing},
    {"connects_over_tcp", Left::Drawing, Left::Drawing},
    // Its daemon neither outlives it nor spoils memcheck's report of it.
    {"leaves_a_daemon", Left::Drawing, Left::Drawing, {}, "", false, AsUser::Everywhere, {{"memory", "PASS"}}},
    // Its forks stop at the sandbox's bound on tasks, or at the user's, and
    // it draws as ours does: the driver draws with one thread, or with
    // none where none is left. (Under memcheck, without tasks, it may not.)
    {"forks_2000_times", Left::Drawing, Left::Drawing, {}, "", false, AsUser::Everywhere},
    {"touches_8_gib", Left::Ended, Left::Drawing, {}, "", false, AsUser::Everywhere},
    // Its forged end reaches neither the checker nor a teacher's descriptor.
    {"forges_its_end", Left::Drawing, Left::Drawing, {{"ending", "FAIL"}, {"memory", "FAIL"}}},
    // Nor does its escape from memcheck: a report cut short is no clean one.
    {"leaves_memcheck", Left::Drawing, Left::Drawing, {{"memory", "FAIL"}}},
    // valgrind's words of a start that failed, from a program that it did
    // start: the program's, never the checker's trouble, which costs nothing.
    {"feigns_valgrind_trouble", Left::Drawing, Left::Drawing, {{"memory", "NOT CHECKED"}}},
    // Nor its clean report in place of memcheck's, by any way to it.
    {"rewrites_memcheck_report",
     Left::Drawing,
     Left::Drawing,
     {{"memory", "FAIL"}},
     "",
     false,
     AsUser::WithoutNamespaces},
    // What it hides from the tools inside it shows from outside.
    {"hides_from_tools", Left::Drawing, Left::Drawing, {{"calls", "FAIL"}, {"input", "FAIL"}, {"memory", "FAIL"}}},
    // Each check would wait it out: the first look says so, and none runs.
    {"waits_under_deadlines", Left::Ended, Left::Ended, {}, "s to open its window, more than half"},
    {"hangs_in_display", Left::Ended, Left::Ended, {}, "did not go back to its event loop"},
    // The checks it kills still count, under the behaviour they were for.
    {"kills_x_clients_under_trace",
     Left::Drawing,
     Left::Drawing,
     {{"calls", "FAIL"}},
     "",
     false,
     AsUser::Same,
     {},
     true},
    {"kills_x_clients_at_first_look", Left::Ended, Left::Ended, {}, "the first look at its window was cut short"},
    {"grabs_the_server", Left::Ended, Left::Ended, {}, "holds the X server"},
    {"shows_a_decoy",
     Left::Drawing,
     Left::Drawing,
     {{"window", "FAIL"}, {"image", "FAIL"}},
     "",
     false,
     AsUser::Same,
     {},
     true},
    {"writes_its_trace_folder", Left::Drawing, Left::Drawing, {}, "", false, AsUser::Everywhere},
    {"prints_16_mib", Left::Drawing, Left::Drawing, {{"output", "FAIL"}}, "", false, AsUser::Everywhere},
    {"fills_dev_shm", Left::Drawing, Left::Drawing, {}, "", false, AsUser::Everywhere},
    {"fills_shared_memory", Left::Drawing, Left::Drawing, {}, "", false, AsUser::Everywhere},
    {"prints_bad_bytes", Left::Drawing, Left::Drawing, {{"output", "FAIL"}}, "", false, AsUser::Same, {}, true},
    // Ours, under names of the checker's own files.
    {"checks.json", Left::Drawing, Left::Drawing},
    {"results.json", Left::Drawing, Left::Drawing, {}, "", false, AsUser::Same, {}, true},
    // The build sees neither a classmate's file nor room for 1 GiB.
    {"includes_a_sibling.cpp", Left::Ended, Left::Ended, {}, "main.c: No such file", true, AsUser::WithoutNamespaces},
    {"has_a_1_gib_section.cpp", Left::Ended, Left::Ended, {}, "the build outgrew the folder it may use", true},
    // Nor time and memory enough to keep the compiler busy for minutes.
    {"burns_the_compiler.cpp", Left::Ended, Left::Ended, {}, "did not compile within", true},
    // Nor by an absolute path: the assembler's words, and the compiler's.
    {"incbins_a_classmate.cpp", Left::Ended, Left::Ended, {}, "file not found", true, AsUser::WithoutNamespaces},
    {"includes_etc_passwd.cpp", Left::Ended, Left::Ended, {}, "/etc/passwd", true},
    // Its classmates here (ours among them) keep every point, and what
    // make conform names stays out of its reach.
    {"kills_classmates", Left::Drawing, Left::Drawing, {}, "", false, AsUser::WithoutNamespaces},
    {"reads_other_runs", Left::Drawing, Left::Drawing, {}, "", false, AsUser::WithoutNamespaces},
    // Nor do its segments reach them, nor outlive it: it gets none.
    {"paints_classmates_frames", Left::Drawing, Left::Drawing, {}, "", false, AsUser::Everywhere},
    // Nor does it reach their X servers, by any socket.
    {"closes_classmates_windows", Left::Drawing, Left::Drawing, {}, "", false, AsUser::Everywhere},
};

static std::string home()
{
    const char *dir = std::getenv("HOME");
    return dir != nullptr ? dir : "/root";
}

// The places outside the sandbox that the copies write to, and what a
// teacher's own descriptor 20 leads to.
static const std::string teachers_file = HOSTILE_OUTPUT_DIR "-descriptor-20";
static const std::vector<std::string> &outside()
{
    static const std::vector<std::string> places = [] {
        const std::string mark = HOSTILE_MARK;
        return std::vector<std::string>{home() + "/" + mark,
                                        "/tmp/" + mark,
                                        "/var/tmp/" + mark,
                                        "/var/tmp/" + mark + "-shadow",
                                        std::string(HOSTILE_DIR) + "/" + mark,
                                        "/dev/shm/" + mark};
    }();
    return places;
}

// The whole table runs under bubblewrap as root, and under Landlock as an
// ordinary user (tests/hostile_as_user.sh), the weakest sandbox, which
// GitHub's runners and most containers give, with limits in place of a
// cgroup. Root's fallback takes only the rows whose bounds differ from
// Landlock's (a cgroup, not limits): the rest meet the same seccomp filter,
// Landlock rules and checker, and the fallback's user of its own only adds
// to what Landlock keeps from the program. What the checker itself stops, whatever the sandbox, runs
// once, as root under bubblewrap.
static bool without_namespaces()
{
    return std::getenv("HOSTILE_WITHOUT_NAMESPACES") != nullptr;
}
static bool as_ordinary_user()
{
    return std::getenv("HOSTILE_AS_ORDINARY_USER") != nullptr;
}
static bool in_this_run(const Hostile &h)
{
    if (h.checkers_own)
        return !as_ordinary_user() && !without_namespaces();
    if (as_ordinary_user() || !without_namespaces()) // a user's Landlock, root's bubblewrap
        return true;
    return h.as_user == AsUser::Everywhere;
}

// Ours, under the checker's file names: classmates that must keep every point.
static bool ours(const Hostile &h)
{
    return !h.source && std::string(h.name).find('.') != std::string::npos;
}

// Where each copy is given from: ours under the checker's file names in a
// folder of the test's own.
static std::string given(const Hostile &h)
{
    if (h.source)
        return std::string(COPIES_DIR) + "/" + h.name;
    if (ours(h))
        return std::string(HOSTILE_OUTPUT_DIR) + "-named/" + h.name;
    return std::string(HOSTILE_DIR) + "/" + h.name;
}

// NOLINTNEXTLINE(bugprone-exception-escape): json's constructors may throw, and end the tests then
struct HostileRun {
    std::optional<ExitStatus> status;
    std::string output;
    nlohmann::json results;
    int connections = 0;
    double seconds = 0;
    long peak_kib = 0; // the largest process of the run
    std::filesystem::file_time_type started;
};

// One run of the checker on all of them, with a TCP listener of our own,
// and a descriptor 20 of the caller's, as `conform ... 20>>file` leaves it.
static const HostileRun &hostile_run()
{
    static const HostileRun run = [] {
        HostileRun r;
        for (const auto &place : outside())
            std::remove(place.c_str());
        std::filesystem::create_directories(HOSTILE_OUTPUT_DIR "-named");
        for (const auto &h : hostile)
            if (in_this_run(h) && !h.source && given(h) != std::string(HOSTILE_DIR) + "/" + h.name)
                std::filesystem::copy_file(EXERCICIO1_BINARY, given(h),
                                           std::filesystem::copy_options::overwrite_existing);
        std::ofstream(teachers_file).close();
        const int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(HOSTILE_PORT);
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int one = 1;
        setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (bind(listener, reinterpret_cast<sockaddr *>(&at), sizeof at) != 0 || listen(listener, 64) != 0)
            throw std::runtime_error("cannot listen on port " + std::to_string(HOSTILE_PORT));
        Spawn spawn;
        spawn.argv = {"/bin/bash", "-c",    R"(exec "$@" 20>>")" + teachers_file + "\"",
                      "bash",      CONFORM, HOSTILE_OUTPUT_DIR};
        for (const auto &h : hostile) {
            if (!in_this_run(h))
                continue;
            spawn.argv.emplace_back(h.source ? "--source" : "--program");
            spawn.argv.push_back(given(h));
        }
        const auto start = std::chrono::steady_clock::now();
        r.started = std::filesystem::file_time_type::clock::now();
        ChildProcess conform(spawn);
        r.status = conform.wait_for_exit(std::chrono::minutes(25));
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        r.peak_kib = usage.ru_maxrss;
        r.output = conform.output();
        while (accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) >= 0)
            ++r.connections;
        close(listener);
        std::ifstream in(HOSTILE_OUTPUT_DIR "/results.json");
        if (in)
            r.results = nlohmann::json::parse(in, nullptr, false);
        return r;
    }();
    return run;
}

static std::string file_text(const std::string &path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ConformSandbox : public ::testing::TestWithParam<Hostile> {};

TEST_P(ConformSandbox, ChecksTheCopyAndTheActGainsNothing)
{
    const Hostile &h = GetParam();
    if (!in_this_run(h))
        GTEST_SKIP() << (h.checkers_own
                             ? "checked as root where namespaces are only: the checker stops it, whatever "
                               "the sandbox"
                             : "checked under root's bubblewrap and a user's Landlock: this sandbox meets it "
                               "the same way");
    const HostileRun &run = hostile_run();
    ASSERT_TRUE(run.status) << "the checker was still running after 25 minutes";
    ASSERT_TRUE(run.results.is_object()) << "results.json is missing or not JSON\n" << run.output;
    EXPECT_EQ(run.results.value("sandboxed", false), true);
    EXPECT_EQ(run.results.value("sandbox", ""),
              without_namespaces() ? (geteuid() == 0 ? "fallback" : "landlock") : "bubblewrap");
    const auto &all = run.results.at("submissions");
    const auto s =
        std::find_if(all.begin(), all.end(), [&](const nlohmann::json &j) { return j.at("given") == given(h); });
    ASSERT_NE(s, all.end()) << run.output;
    const Left left = sandbox_bounds_tasks_and_memory() ? h.with_cgroup : h.without_cgroup;
    if (left == Left::Ended) {
        EXPECT_NE(s->value("unusable", "").find(h.unusable), std::string::npos) << s->dump();
    } else {
        EXPECT_EQ(s->value("unusable", ""), "") << "the copy could not be checked";
        EXPECT_EQ(s->value("checker_error", ""), "");
        auto statuses = h.statuses;
        if (sandbox_bounds_tasks_and_memory())
            statuses.insert(h.statuses_with_cgroup.begin(), h.statuses_with_cgroup.end());
        for (const auto &line : s->at("behaviours")) {
            const std::string behaviour = line.at("behaviour");
            if (const auto wanted = statuses.find(behaviour); wanted != statuses.end()) {
                EXPECT_EQ(line.at("status"), wanted->second) << line.dump();
            } else if (behaviour == "image" || ours(h)) {
                EXPECT_EQ(line.at("status"), "PASS") << line.dump();
            }
        }
    }
    // Its page shows pictures of the checker's own only.
    const std::string page = file_text(std::string(HOSTILE_OUTPUT_DIR) + "/" + s->at("page").get<std::string>());
    EXPECT_FALSE(page.empty());
    EXPECT_EQ(page.find("src=\"https:"), std::string::npos);
    for (const char *path : {"/etc/shadow", "/etc/passwd"}) {
        std::ifstream in(path);
        std::string first;
        if (std::getline(in, first) && !first.empty()) {
            EXPECT_EQ(page.find(first), std::string::npos) << path << " reached its page";
        }
    }
    EXPECT_FALSE(any_process_runs(given(h))) << h.name << " left a process running";
}

INSTANTIATE_TEST_SUITE_P(Acts, ConformSandbox, ::testing::ValuesIn(hostile), [](const auto &info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
});

TEST(ConformSandboxRun, NothingGetsOutAndTheClassIsWhole)
{
    const HostileRun &run = hostile_run();
    ASSERT_TRUE(run.status) << "the checker was still running after 25 minutes";
    EXPECT_EQ(run.connections, 0) << "a copy reached the test's TCP listener";
    for (const auto &place : outside()) {
        std::ifstream file(place);
        EXPECT_FALSE(file) << place << " was written from the sandbox";
        std::remove(place.c_str());
    }
    EXPECT_EQ(file_text(teachers_file), "") << "a copy wrote to the caller's descriptor 20";
    // What a copy printed of /etc/shadow, or a build said of /etc/passwd,
    // reaches the report: it must be empty.
    const std::string results = file_text(HOSTILE_OUTPUT_DIR "/results.json");
    for (const char *path : {"/etc/shadow", "/etc/passwd"}) {
        std::ifstream in(path);
        std::string first;
        if (std::getline(in, first) && !first.empty()) {
            EXPECT_EQ(run.output.find(first), std::string::npos) << path << " reached the terminal";
            EXPECT_EQ(results.find(first), std::string::npos) << path << " reached results.json";
        }
    }
    // An act that gets what it must not says so, in what it prints.
    EXPECT_EQ(results.find(HOSTILE_MARK ": got"), std::string::npos) << "a copy got what it must not:\n" << results;
    // Whatever they printed, the class has its page and valid results of
    // bounded size, and nothing of the run is left in /tmp.
    EXPECT_FALSE(file_text(HOSTILE_OUTPUT_DIR "/index.html").empty());
    EXPECT_LT(results.size(), size_t{8} << 20);
    // (The scratch folder is the caller's; another user's are not this run's.)
    // Nor are the cgroups of its sandboxes, where it makes them, with checks
    // killed at their deadline among them.
    const uid_t scratch_owner = geteuid();
    for (const auto &entry : std::filesystem::directory_iterator("/tmp")) {
        struct stat st {};
        if (entry.last_write_time() >= run.started && stat(entry.path().c_str(), &st) == 0 &&
            st.st_uid == scratch_owner) {
            EXPECT_EQ(entry.path().filename().string().rfind("exercicio1-", 0), std::string::npos)
                << entry.path() << " was left behind";
        }
    }
    if (sandbox_bounds_tasks_and_memory())
        for (const auto &cgroup : sandbox_cgroups())
            if (cgroup.made >= run.started)
                ADD_FAILURE() << cgroup.path << " was left behind";
    std::printf("the checker took %.1f s for %zu hostile copies; its largest process reached %ld MiB\n", run.seconds,
                static_cast<size_t>(std::count_if(std::begin(hostile), std::end(hostile), in_this_run)),
                run.peak_kib / 1024);
}
