// conform: checks builds of exercicio1, ours or anyone's, one or a whole
// class at once, against the program's behaviour with the suite's own
// checks. Reports a line per behaviour (and desktop), a page per submission,
// a page for the class and results.json.
//
//   conform OUTPUT-DIRECTORY [--unsandboxed] (--program PATH | --source PATH)...
//
// Any path, relative or absolute; a folder given as a source stands for the
// C and C++ files in it. Exits 0 only when every submission passes
// everything, 1 when any fails, and 2 when nothing could be checked, or the
// checker itself was in trouble (CHECKER ERROR).

#include "check_runs.hpp"
#include "first_look.hpp"
#include "given.hpp"
#include "gtest_report.hpp"
#include "pages.hpp"
#include "runnable.hpp"
#include "sources.hpp"
#include "submission.hpp"
#include "summary.hpp"

#include "child_process.hpp"
#include "contract.hpp"
#include "deadline.hpp"
#include "sandbox.hpp"
#include "sandbox_probe.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include <getopt.h>
#include <unistd.h>

using namespace harness;
using namespace conform;

namespace fs = std::filesystem;

// Memcheck takes ~25 s on a quiet machine, the rest a few seconds each.
static constexpr auto check_timeout = 180s;
// Marks an output folder as conform's, whose earlier contents it may remove.
static const char *const output_mark = ".conform-output";

// What a check found; where it left no report, it counts against the
// behaviour it declared before the program started.
static CheckResult result_of(const std::string &check, const std::optional<ExitStatus> &status,
                             const std::string &report, const std::string &declaration, const std::string &output)
{
    constexpr size_t details_kept = size_t{64} * 1024;
    CheckResult result;
    try {
        if (status)
            result = read_report(report);
    } catch (const std::exception &) {
        result.status = Status::Crash;
    }
    result.check = check;
    if (!status) {
        result.status = Status::Timeout;
        result.reason = "the check did not finish within " + std::to_string(check_timeout.count()) + " s";
    } else if (result.status == Status::Crash && result.behaviour.empty()) {
        result.reason = "the check itself " + status->describe() + " and left no report";
    } else if (status->signaled) {
        result.status = Status::Crash;
        result.reason = "the check itself " + status->describe();
    }
    if (result.behaviour.empty()) {
        std::ifstream declared(declaration);
        std::getline(declared, result.behaviour);
        std::getline(declared, result.desktop);
        // Dead before it declared: before the program started, so the
        // checker's own trouble.
        if (result.behaviour.empty()) {
            result.status = Status::CheckerError;
            result.reason = "the check ended before it started the program: " + result.reason;
        }
    }
    if (result.status != Status::Pass && result.details.empty())
        result.details = output;
    if (result.details.size() > details_kept)
        result.details = result.details.substr(0, details_kept) + "\n[" +
                         std::to_string(result.details.size() - details_kept) + " bytes more, left out]";
    return result;
}

// A fresh output folder: earlier runs' pages and results are removed, so
// that nothing of them is mixed into this one's. A folder that conform did
// not make is left alone.
static void prepare(const std::string &out, const std::vector<Submission> &submissions)
{
    std::error_code error;
    // (Earlier versions left no mark, but their results.json.)
    if (fs::exists(out) && !fs::is_empty(out, error) && !fs::exists(fs::path(out) / output_mark) &&
        !fs::exists(fs::path(out) / "results.json"))
        throw std::runtime_error(out + " holds files that conform did not make: give an empty folder or a new one");
    fs::remove_all(out, error);
    fs::create_directories(out);
    std::ofstream(fs::path(out) / output_mark) << "made by conform; removed with its next run\n";
    for (const auto &s : submissions)
        for (const char *sub : {"", "/pictures", "/reports"})
            fs::create_directories(s.dir(out) + sub);
}

// Whether each can be run at all, and a first look at its window.
static void look_at_each(const std::string &out, std::vector<Submission> &submissions, bool sandboxed)
{
    for (auto &s : submissions) {
        if (!s.checked())
            continue;
        // Part of the look: whether it can be run at all.
        if (const auto why = why_not_runnable(s.program()); !why.empty()) {
            s.look.stop.unusable = why;
            continue;
        }
        std::printf("Checking %s\n", s.given.c_str());
        std::fflush(stdout);
        s.look = look_apart(s, s.dir(out), sandboxed);
    }
}

// Every check on every submission that can be checked, as many at once as
// there are cores.
static void run_checks(const std::string &out, std::vector<Submission> &submissions, bool sandboxed)
{
    const auto checks = list_checks(CHECKS_BINARY, sandbox_scratch());
    std::vector<Run> runs;
    const auto start = Clock::now();
    // Check by check, every submission in turn, so that all of them move on
    // together; the suite lists its longest check first.
    for (size_t c = 0; c < checks.size(); ++c)
        for (auto &s : submissions) {
            if (!s.checked())
                continue;
            const std::string report = s.dir(out) + "/reports/" + std::to_string(c) + ".json";
            const std::string declaration = s.dir(out) + "/reports/" + std::to_string(c) + ".declared";
            Run run;
            run.spawn.argv = {CHECKS_BINARY, "--gtest_filter=" + checks[c], "--gtest_color=no",
                              "--gtest_output=json:" + report};
            run.spawn.env = {{harness::variable::under_test, s.program()},
                             {harness::variable::pictures, s.dir(out) + "/pictures"},
                             {harness::variable::sandbox, sandboxed ? "1" : "0"},
                             {harness::variable::declaration, declaration}};
            run.timeout = check_timeout;
            // The program's output in the check's messages is bounded already.
            run.spawn.output_limit = 8 * program_output_limit;
            run.done = [&s, &out, start, check = checks[c], report,
                        declaration](const std::optional<ExitStatus> &status, const std::string &output) {
                s.results.push_back(result_of(check, status, report, declaration, output));
                // A picture mark that a program printed names no picture of ours.
                auto &pictures = s.results.back().pictures;
                const std::string ours = s.dir(out) + "/pictures/";
                pictures.erase(std::remove_if(pictures.begin(), pictures.end(),
                                              [&](const std::string &p) {
                                                  return p.rfind(ours, 0) != 0 || p.find("/../") != std::string::npos ||
                                                         !fs::exists(p);
                                              }),
                               pictures.end());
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

// "image, calls" of the lines with that status.
static std::string titles(const Submission &s, const std::function<bool(Status)> &which)
{
    std::string list;
    for (const auto &line : s.lines)
        if (which(line.status))
            list += (list.empty() ? "" : ", ") + line.title();
    return list;
}

// A submission's line in a class: its status, and what failed and what was
// not checked, named apart.
static std::string class_line(const Submission &s)
{
    if (!s.checker_error().empty())
        return "CHECKER ERROR  " + s.given + ": " + s.checker_error();
    if (!s.checked())
        return "FAIL  " + s.given + ": " + s.unusable();
    const auto failed = titles(s, [](Status st) { return st != Status::Pass && st != Status::NotChecked; });
    const auto not_checked = titles(s, [](Status st) { return st == Status::NotChecked; });
    std::string line = s.troubled() ? "CHECKER ERROR" : s.passed() ? "PASS" : "FAIL";
    line.append("  ").append(s.given).append(": ").append(counts(s));
    if (!failed.empty())
        line.append("; failed: ").append(failed);
    if (!not_checked.empty())
        line.append("; not checked: ").append(not_checked);
    return line;
}

// The terminal's lines: for one submission, a line per behaviour; for a
// class, a line per submission.
static void print_report(const std::string &out, const std::vector<Submission> &submissions)
{
    if (submissions.size() == 1 && !submissions.front().checked()) {
        const Submission &s = submissions.front();
        if (!s.checker_error().empty())
            std::fprintf(stderr, "conform: CHECKER ERROR: %s\n", s.checker_error().c_str());
        else
            std::fprintf(stderr, "conform: %s\n", s.unusable().c_str());
        return;
    }
    if (submissions.size() == 1) {
        const Submission &s = submissions.front();
        for (const auto &line : s.lines)
            std::printf("%-4s  %s%s%s\n", label(line.status), line.title().c_str(),
                        line.status == Status::Pass ? "" : ": ", line.reason.c_str());
        std::printf("%s\nThe report: %s/index.html\n", counts(s).c_str(), s.dir(out).c_str());
        return;
    }
    for (const auto &s : submissions)
        std::printf("%s\n", class_line(s).c_str());
    std::printf("The class: %s/index.html; for programs: %s/results.json\n", out.c_str(), out.c_str());
}

// Where a sandbox can be had: nothing to say, or what bounds it where no
// cgroup can be made. Once a run, and only where a program is to run.
static std::string sandbox_bounds(bool sandboxed)
{
    if (!sandboxed)
        return "none: the programs ran unsandboxed, with the rights of whoever ran the check";
    if (sandbox_bounds_tasks_and_memory())
        return "a cgroup of its own for each program: at most 256 tasks and 1 GiB of memory";
    return "no cgroup could be made here (as root, one can), so the sandbox bounds its user's tasks, all checks "
           "together, and each program's data memory instead";
}

// The exit status: 0 only if every submission passes everything, 1 if any
// fails, 2 if nothing could be judged or the checker was in trouble.
static int exit_status(const std::vector<Submission> &submissions)
{
    const bool trouble = std::any_of(submissions.begin(), submissions.end(),
                                     [](const Submission &s) { return !s.checker_error().empty() || s.troubled(); });
    // A source that does not compile was checked, and failed; a file that
    // cannot be run at all was not.
    const auto judged = std::count_if(submissions.begin(), submissions.end(),
                                      [](const Submission &s) { return s.checked() || !s.build.compile_log.empty(); });
    if (trouble || judged == 0)
        return 2;
    const bool all_passed =
        std::all_of(submissions.begin(), submissions.end(), [](const Submission &s) { return s.passed(); });
    return all_passed ? 0 : 1;
}

// Each stage in turn (build, first look, checks), then the reports. The
// programs run sandboxed unless --unsandboxed said not.
static int conform_all(const std::string &out, std::vector<Submission> &submissions, bool sandboxed)
{
    if (!sandboxed)
        std::fprintf(stderr, "conform: WARNING: SANDBOX=off: the programs run unsandboxed, with your rights\n");
    prepare(out, submissions);
    const bool any_to_check =
        std::any_of(submissions.begin(), submissions.end(), [](const Submission &s) { return s.checked(); });
    std::string bounds;
    if (any_to_check && sandboxed) {
        if (const auto why = sandbox_unavailable(); !why.empty()) {
            std::fprintf(stderr, "conform: CHECKER ERROR: %s\n", why.c_str());
            return 2;
        }
        bounds = sandbox_bounds(sandboxed);
        if (!sandbox_bounds_tasks_and_memory())
            std::fprintf(stderr, "conform: %s\n", bounds.c_str());
    } else if (!sandboxed) {
        bounds = sandbox_bounds(sandboxed);
    }
    build_sources(submissions, out, sandboxed);
    look_at_each(out, submissions, sandboxed);
    run_checks(out, submissions, sandboxed);

    std::string errors;
    for (auto &s : submissions) {
        summarize(s);
        if (s.checked() && errors.empty())
            errors = checker_errors(s);
    }
    for (const auto &s : submissions)
        write_submission_page(out, s, sandboxed, bounds);
    write_class_page(out, submissions, sandboxed, bounds);
    write_results(out + "/results.json", submissions, sandboxed, bounds);

    if (!errors.empty()) {
        std::fprintf(stderr, "conform: CHECKER ERROR: the checks themselves are wrong:\n%s", errors.c_str());
        return 2;
    }
    print_report(out, submissions);
    return exit_status(submissions);
}

int main(int argc, char **argv)
{
    const auto usage = [] {
        std::fprintf(stderr, "usage: conform OUTPUT-DIRECTORY [--unsandboxed] (--program PATH | --source PATH)...\n");
        return 2;
    };
    enum { Program = 'p', Source = 's', Unsandboxed = 'u' };
    static const option options[] = {{"program", required_argument, nullptr, Program},
                                     {"source", required_argument, nullptr, Source},
                                     {"unsandboxed", no_argument, nullptr, Unsandboxed},
                                     {nullptr, 0, nullptr, 0}};
    std::vector<Submission> submissions;
    std::set<std::string> taken;
    bool sandboxed = true;
    // In any order; the output folder is the one argument that is no option.
    for (int c; (c = getopt_long(argc, argv, "", options, nullptr)) != -1;) {
        if (c == Unsandboxed)
            sandboxed = false;
        else if (c != Program && c != Source)
            return usage();
        else if (!add_submissions(optarg, c == Source, submissions, taken))
            return 2;
    }
    if (optind != argc - 1)
        return usage();
    const char *output = argv[optind];
    if (submissions.empty())
        return usage();
    try {
        // The checks' own sandboxes keep their folders inside this one's,
        // which goes when conform ends.
        setenv(harness::variable::staging, sandbox_scratch().c_str(), 1);
        const std::string out = fs::absolute(output).lexically_normal().string();
        return conform_all(out, submissions, sandboxed);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "conform: CHECKER ERROR: %s\n", e.what());
        return 2;
    }
}
