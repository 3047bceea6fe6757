// conform: checks builds of exercicio1, ours or anyone's, one or a whole
// class at once, against the program's behaviour with the suite's own
// checks. Reports a line per behaviour (and desktop), a page per submission,
// a page for the class and results.json.
//
//   conform OUTPUT-DIRECTORY (--program PATH | --source PATH)...
//
// Exits 0 only when every submission passes everything, 1 when any fails,
// and 2 when nothing could be checked or the checks themselves are wrong.

#include "check_runs.hpp"
#include "first_look.hpp"
#include "gtest_report.hpp"
#include "pages.hpp"
#include "runnable.hpp"
#include "submission.hpp"
#include "summary.hpp"

#include "child_process.hpp"
#include "deadline.hpp"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace harness;
using namespace conform;

// Memcheck takes ~25 s on a quiet machine, the rest a few seconds each.
static constexpr auto check_timeout = 180s;
static constexpr auto build_timeout = 300s;

static void remove_tree(const std::string &path)
{
    Spawn spawn;
    spawn.argv = {"/bin/rm", "-rf", "--", path};
    ChildProcess(spawn).wait_for_exit(30s);
}

static std::string absolute(const std::string &path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? resolved : path;
}

// A folder name from the file's own name, unique in the class.
static std::string name_for(const std::string &path, std::set<std::string> &taken)
{
    std::string base = path.substr(path.find_last_of('/') + 1);
    for (char &c : base)
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '.' && c != '-' && c != '_')
            c = '_';
    if (base.empty() || base == "." || base == ".." || base == "index.html" || base == "results.json")
        base = "submission";
    std::string name = base;
    for (int n = 2; taken.count(name) != 0; ++n)
        name = base + "-" + std::to_string(n);
    taken.insert(name);
    return name;
}

static std::string first_error(const std::string &log)
{
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (line.find("error") != std::string::npos)
            return line;
    return "see the compiler's messages";
}

// Whether the programs run in the sandbox: unless --unsandboxed says not.
static bool sandboxed = true;

// Hands a folder to the sandbox's user, who writes in it.
static void give_to_sandbox(const std::string &dir)
{
    if (geteuid() != 0)
        return;
    if (const passwd *nobody = getpwnam("nobody"))
        if (chown(dir.c_str(), nobody->pw_uid, nobody->pw_gid) != 0)
            throw std::runtime_error("cannot give " + dir + " to the sandbox");
}

// Builds every source exactly as main.cpp is built, all at once; in the
// sandbox too, since a source can make the compiler quote any file it reads.
static void build_sources(std::vector<Submission> &submissions, const std::string &out)
{
    std::vector<Run> runs;
    for (auto &s : submissions) {
        if (!s.from_source || !s.checked())
            continue;
        const auto dot = s.given.find_last_of('.');
        const std::string extension = dot == std::string::npos ? "" : s.given.substr(dot);
        std::ifstream readable(s.given);
        if (!readable) {
            s.unusable = s.given + ": no such readable file";
            continue;
        }
        if (extension != ".c" && extension != ".cpp" && extension != ".cc" && extension != ".cxx") {
            s.unusable = s.given + " is not a C or C++ source file (.c, .cpp, .cc or .cxx)";
            continue;
        }
        const std::string build = s.dir(out) + "/build";
        // The paths are arguments of the shell, never part of its script.
        static const std::string script = R"("$0" -S "$1" -B "$2" -DEXERCICIO1_MAIN_SOURCE="$3" >/dev/null && )"
                                          R"("$0" --build "$2" --target exercicio1)";
        Run run;
        run.spawn.argv = {"/bin/sh", "-c", script, CMAKE_COMMAND_PATH, PROJECT_ROOT, build, absolute(s.given)};
        if (sandboxed) {
            mkdir(build.c_str(), 0755);
            give_to_sandbox(build);
            run.spawn.sandbox = SandboxSpec{{PROJECT_ROOT, absolute(s.given)}, {build}};
        }
        run.timeout = build_timeout;
        run.done = [&s, &out, build](const std::optional<ExitStatus> &status, const std::string &output) {
            s.compile_log = "compile.log";
            std::ofstream(s.dir(out) + "/" + s.compile_log) << output;
            if (!status)
                s.unusable = "did not compile within " + std::to_string(build_timeout.count()) + " s";
            else if (!status->exited_with(0))
                s.unusable = "did not compile: " + first_error(output);
            else
                s.program = build + "/exercicio1";
        };
        runs.push_back(std::move(run));
    }
    if (!runs.empty()) {
        std::printf("Building %zu source(s) as main.cpp is built\n", runs.size());
        run_all(runs, cpus());
    }
}

static CheckResult result_of(const std::string &check, const std::optional<ExitStatus> &status,
                             const std::string &report, const std::string &output)
{
    CheckResult result;
    result.check = check;
    if (!status) {
        result.status = Status::Timeout;
        result.reason = "the check did not finish within " + std::to_string(check_timeout.count()) + " s";
        result.details = output;
        return result;
    }
    try {
        result = read_report(report);
    } catch (const std::exception &e) {
        result.check = check;
        result.status = Status::Crash;
        result.reason = "the check itself " + status->describe() + " and left no report";
        result.details = output;
        return result;
    }
    if (status->signaled) {
        result.status = Status::Crash;
        result.reason = "the check itself " + status->describe();
        result.details = output;
    }
    return result;
}

// Fresh folders for every submission's page, pictures and reports.
static void prepare(const std::string &out, const std::vector<Submission> &submissions)
{
    mkdir(out.c_str(), 0755);
    for (const auto &s : submissions) {
        remove_tree(s.dir(out));
        for (const char *sub : {"", "/pictures", "/reports"})
            mkdir((s.dir(out) + sub).c_str(), 0755);
    }
}

// Whether each can be run at all, and a first look at its window.
static void look_at_each(const std::string &out, std::vector<Submission> &submissions)
{
    for (auto &s : submissions) {
        if (!s.checked())
            continue;
        if (!s.from_source)
            s.program = s.given;
        if (const auto why = why_not_runnable(s.program); !why.empty()) {
            s.unusable = why;
            continue;
        }
        s.program = absolute(s.program);
        std::printf("Checking %s\n", s.program.c_str());
        std::fflush(stdout);
        s.unusable = first_look(s, s.dir(out), sandboxed);
        if (s.checked())
            points_pictures(s, s.dir(out), sandboxed);
    }
}

// Every check on every submission that can be checked, as many at once as
// there are cores.
static void run_checks(const std::string &out, std::vector<Submission> &submissions)
{
    const auto checks = list_checks(CHECKS_BINARY, out);
    std::vector<Run> runs;
    const auto start = Clock::now();
    // Check by check, every submission in turn, so that all of them move on
    // together; the suite lists its longest check first.
    for (size_t c = 0; c < checks.size(); ++c)
        for (auto &s : submissions) {
            if (!s.checked())
                continue;
            const std::string report = s.dir(out) + "/reports/" + std::to_string(c) + ".json";
            Run run;
            run.spawn.argv = {CHECKS_BINARY, "--gtest_filter=" + checks[c], "--gtest_color=no",
                              "--gtest_output=json:" + report};
            run.spawn.env = {{"EXERCICIO1_UNDER_TEST", s.program},
                             {"EXERCICIO1_PICTURES", s.dir(out) + "/pictures"},
                             {"EXERCICIO1_SANDBOX", sandboxed ? "1" : "0"}};
            run.timeout = check_timeout;
            run.done = [&s, start, check = checks[c], report](const std::optional<ExitStatus> &status,
                                                              const std::string &output) {
                s.results.push_back(result_of(check, status, report, output));
                s.seconds = std::chrono::duration<double>(Clock::now() - start).count();
                std::printf("%s", s.results.back().status == Status::Pass ? "." : "F");
                std::fflush(stdout);
            };
            runs.push_back(std::move(run));
        }
    if (runs.empty())
        return;
    std::printf("%zu checks on %d cores: ", runs.size(), cpus());
    std::fflush(stdout);
    run_all(runs, cpus());
    std::printf("\n");
}

// The terminal's lines: for one submission, a line per behaviour; for a
// class, a line per submission.
static void print_report(const std::string &out, const std::vector<Submission> &submissions)
{
    if (submissions.size() == 1) {
        const Submission &s = submissions.front();
        for (const auto &line : s.lines)
            std::printf("%-4s  %s%s%s\n", label(line.status), line.title().c_str(),
                        line.status == Status::Pass ? "" : ": ", line.reason.c_str());
        std::printf("%s\nThe report: %s/index.html\n", counts(s).c_str(), s.dir(out).c_str());
        return;
    }
    for (const auto &s : submissions) {
        if (!s.checked()) {
            std::printf("FAIL  %s: %s\n", s.name.c_str(), s.unusable.c_str());
            continue;
        }
        std::string failing;
        for (const auto &line : s.lines)
            if (line.status != Status::Pass)
                failing += (failing.empty() ? " (" : ", ") + line.title();
        std::printf("%s  %s: %s%s%s\n", s.passed() ? "PASS" : "FAIL", s.name.c_str(), counts(s).c_str(),
                    failing.c_str(), failing.empty() ? "" : ")");
    }
    std::printf("The class: %s/index.html, and for programs: %s/results.json\n", out.c_str(), out.c_str());
}

static int conform_all(const std::string &out, std::vector<Submission> &submissions)
{
    if (sandboxed) {
        if (const auto why = sandbox_unavailable(); !why.empty()) {
            std::fprintf(stderr, "conform: %s\n", why.c_str());
            return 2;
        }
        if (!sandbox_bounds_tasks_and_memory())
            std::fprintf(stderr, "conform: no cgroup can be made here (as root, one can), so the sandbox bounds "
                                 "its user's tasks, all checks together, and each program's data memory instead\n");
    } else {
        std::fprintf(stderr, "conform: WARNING: SANDBOX=off: the programs run unsandboxed, with your rights\n");
    }
    prepare(out, submissions);
    build_sources(submissions, out);
    look_at_each(out, submissions);
    run_checks(out, submissions);

    std::string errors;
    for (auto &s : submissions) {
        summarize(s);
        if (s.checked() && errors.empty())
            errors = checker_errors(s);
    }
    for (const auto &s : submissions)
        write_submission_page(out, s, sandboxed);
    write_class_page(out, submissions, sandboxed);
    write_results(out + "/results.json", submissions, sandboxed);

    if (!errors.empty()) {
        std::fprintf(stderr, "conform: the checks themselves are wrong:\n%s", errors.c_str());
        return 2;
    }
    const auto usable =
        std::count_if(submissions.begin(), submissions.end(), [](const Submission &s) { return s.checked(); });
    if (submissions.size() == 1 && usable == 0) {
        const Submission &s = submissions.front();
        std::fprintf(stderr, "conform: %s\n", s.unusable.c_str());
        // A source that does not compile was checked, and failed.
        return s.compile_log.empty() ? 2 : 1;
    }
    print_report(out, submissions);
    if (usable == 0)
        return 2;
    const bool all_passed =
        std::all_of(submissions.begin(), submissions.end(), [](const Submission &s) { return s.passed(); });
    return all_passed ? 0 : 1;
}

int main(int argc, char **argv)
{
    const auto usage = [] {
        std::fprintf(stderr, "usage: conform OUTPUT-DIRECTORY [--unsandboxed] (--program PATH | --source PATH)...\n");
        return 2;
    };
    int first = 2;
    if (argc > 2 && std::string(argv[2]) == "--unsandboxed") {
        sandboxed = false;
        first = 3;
    }
    if (argc < first + 2 || (argc - first) % 2 != 0)
        return usage();
    std::vector<Submission> submissions;
    std::set<std::string> taken;
    for (int i = first; i + 1 < argc; i += 2) {
        const std::string kind = argv[i];
        if (kind != "--program" && kind != "--source")
            return usage();
        Submission s;
        s.given = argv[i + 1];
        s.from_source = kind == "--source";
        s.name = name_for(s.given, taken);
        submissions.push_back(std::move(s));
    }
    try {
        return conform_all(argv[1], submissions);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "conform: %s\n", e.what());
        return 2;
    }
}
