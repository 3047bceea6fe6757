// conform: checks builds of exercicio1, ours or anyone's, one or a whole
// class at once, against the program's behaviour with the suite's own
// checks. Reports a line per behaviour (and desktop), a page per submission,
// a page for the class and results.json.
//
//   conform OUTPUT-DIRECTORY [--unsandboxed] [--rubric RUBRIC.json] [--format lines|vpl]
//           [--gradescope RESULTS.json] (--program PATH | --source PATH)...
//
// Scores each by the rubric (tools/conform/rubric.json, out of 10, unless
// --rubric names another); writes OUTPUT-DIRECTORY/junit.xml too, and
// Gradescope's results.json where asked.
// Any path, relative or absolute; a folder given as a source stands for the
// C and C++ files in it. Exits 0 only when every submission passes
// everything, 1 when any fails, and 2 when nothing could be checked, or the
// checker itself was in trouble (CHECKER ERROR).

#include "language.hpp"
#include "report/gradescope.hpp"
#include "report/html.hpp"
#include "report/json.hpp"
#include "report/junit.hpp"
#include "report/terminal.hpp"
#include "report/vpl.hpp"
#include "rubric.hpp"
#include "run/checks.hpp"
#include "run/first_look.hpp"
#include "run/given.hpp"
#include "run/runnable.hpp"
#include "run/sources.hpp"
#include "submission.hpp"
#include "summary.hpp"

#include "child_process.hpp"
#include "contract.hpp"
#include "deadline.hpp"
#include "landlock.hpp"
#include "sandbox.hpp"
#include "sandbox_ids.hpp"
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

// Marks an output folder as conform's, whose earlier contents it may remove.
static const char *const output_mark = ".conform-output";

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
        std::printf(_("Checking %s\n"), s.given.c_str());
        std::fflush(stdout);
        s.look = look_apart(s, s.dir(out), sandboxed);
    }
}

// Where a sandbox can be had: nothing to say, or what bounds it where no
// cgroup can be made. Once a run, and only where a program is to run.
static std::string sandbox_bounds(bool sandboxed)
{
    if (!sandboxed)
        return N_("none: the programs ran unsandboxed, with the rights of whoever ran the check");
    if (sandbox_bounds_tasks_and_memory())
        return N_("a cgroup of its own for each program: at most 256 tasks and 1 GiB of memory");
    return N_("no cgroup could be made here (as root, one can), so the sandbox bounds its user's tasks, all checks "
              "together, and each program's data memory instead");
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

// What the command line asks for beyond the submissions.
struct Options {
    bool sandboxed = true;
    Rubric rubric = default_rubric();
    bool vpl = false;       // Moodle VPL's lines on stdout, in place of ours
    std::string gradescope; // where Gradescope's results.json goes, if anywhere
};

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

// Which sandbox runs the programs, said on stderr where it is a weaker one;
// false, said too, where none may.
static bool take_the_sandbox(RunFacts &facts, const std::vector<Submission> &submissions, const Options &options)
{
    if (const auto why = sandbox_unavailable(); !why.empty()) {
        std::fprintf(stderr, _("conform: CHECKER ERROR: %s\n"), why.c_str());
        if (!options.gradescope.empty())
            write_gradescope_refusal(options.gradescope,
                                     format(_("CHECKER ERROR, no fault of the submission: %s"), why.c_str()), facts);
        return false;
    }
    facts.sandbox = name_of(*sandbox_kind());
    facts.lacks = weaker_sandbox_lacks(*sandbox_kind());
    facts.layers = sandbox_layers(*sandbox_kind());
    // Where its programs could signal or read the user's processes and
    // files, one submission's could those of another.
    if (const auto why = one_submission_a_run(*sandbox_kind()); !why.empty() && submissions.size() > 1) {
        std::fprintf(stderr, _("conform: CHECKER ERROR: %s: check one submission a run\n"), why.c_str());
        return false;
    }
    if (sandbox_kind() != SandboxKind::Bubblewrap)
        std::fprintf(stderr, _("conform: %s; the programs run in the %s sandbox instead: %s\n"),
                     bubblewrap_unavailable().c_str(), facts.sandbox.c_str(),
                     sandbox_kind() == SandboxKind::Fallback
                         ? _("each submission's as a user of its own, under the same seccomp filter and bounds, "
                             "with no namespaces of their own")
                         : _("as you, under Landlock and the same seccomp filter and bounds, with no namespaces of "
                             "their own"));
    return true;
}

// Each stage in turn (build, first look, checks, grades), then the reports.
// The programs run sandboxed unless --unsandboxed said not.
static int conform_all(const std::string &out, std::vector<Submission> &submissions, const Options &options)
{
    const bool sandboxed = options.sandboxed;
    if (!sandboxed)
        std::fprintf(stderr, "%s",
                     _("conform: WARNING: SANDBOX=off: the programs run unsandboxed, with your rights\n"));
    prepare(out, submissions);
    const bool any_to_check =
        std::any_of(submissions.begin(), submissions.end(), [](const Submission &s) { return s.checked(); });
    RunFacts facts;
    facts.sandboxed = sandboxed;
    facts.rubric = options.rubric.name;
    if (any_to_check && sandboxed) {
        if (!take_the_sandbox(facts, submissions, options))
            return 2;
        facts.bounds = sandbox_bounds(sandboxed);
        if (!sandbox_bounds_tasks_and_memory())
            std::fprintf(stderr, "conform: %s\n", shown_name(facts.bounds).c_str());
    } else if (!sandboxed) {
        facts.bounds = sandbox_bounds(sandboxed);
    }
    // As root, each submission runs as a user of its own, so that none can
    // signal or read another's; the ids are held until conform ends.
    static harness::SandboxIds ids;
    if (sandboxed && geteuid() == 0)
        for (auto &s : submissions)
            if (s.checked())
                s.sandbox_id = ids.take();
    build_sources(submissions, out, sandboxed);
    look_at_each(out, submissions, sandboxed);
    run_checks(out, submissions, sandboxed);

    std::string errors;
    for (auto &s : submissions) {
        summarize(s);
        if (s.checked() && errors.empty())
            errors = checker_errors(s);
        s.grades = grade(s, options.rubric);
    }
    for (const auto &s : submissions)
        write_submission_page(out, s, facts);
    write_class_page(out, submissions, facts);
    write_results(out + "/results.json", submissions, facts);
    write_junit(out + "/junit.xml", submissions, facts);
    if (!options.gradescope.empty())
        write_gradescope(options.gradescope, submissions.front(), facts);

    if (!errors.empty()) {
        std::fprintf(stderr, _("conform: CHECKER ERROR: the checks themselves are wrong:\n%s"), errors.c_str());
        return 2;
    }
    if (options.vpl)
        print_vpl(submissions.front());
    else
        print_report(out, submissions, facts);
    return exit_status(submissions);
}

static int usage()
{
    std::fprintf(stderr, "usage: conform OUTPUT-DIRECTORY [--unsandboxed] [--rubric RUBRIC.json] [--format "
                         "lines|vpl] [--gradescope RESULTS.json] (--program PATH | --source PATH)...\n");
    return 2;
}

// The options, in any order; the output folder is the one argument that is
// no option. A rubric or a format that will not do stops it before anything
// runs: then the exit status.
static std::optional<int> read_options(int argc, char **argv, Options &options,
                                       std::vector<std::pair<std::string, bool>> &given)
{
    enum { Program = 'p', Source = 's', Unsandboxed = 'u', RubricFile = 'r', Format = 'f', Gradescope = 'g' };
    static const option long_options[] = {{"program", required_argument, nullptr, Program},
                                          {"source", required_argument, nullptr, Source},
                                          {"unsandboxed", no_argument, nullptr, Unsandboxed},
                                          {"rubric", required_argument, nullptr, RubricFile},
                                          {"format", required_argument, nullptr, Format},
                                          {"gradescope", required_argument, nullptr, Gradescope},
                                          {nullptr, 0, nullptr, 0}};
    for (int c; (c = getopt_long(argc, argv, "", long_options, nullptr)) != -1;) {
        std::string error;
        if (c == Unsandboxed) {
            options.sandboxed = false;
        } else if (c == RubricFile) {
            const auto rubric = read_rubric(optarg, error);
            if (!rubric) {
                std::fprintf(stderr, _("conform: %s; nothing was checked\n"), error.c_str());
                return 2;
            }
            options.rubric = *rubric;
        } else if (c == Format) {
            if (std::string(optarg) != "lines" && std::string(optarg) != "vpl") {
                std::fprintf(stderr, _("conform: the format is lines or vpl, not '%s'; nothing was checked\n"), optarg);
                return 2;
            }
            options.vpl = std::string(optarg) == "vpl";
        } else if (c == Gradescope) {
            options.gradescope = fs::absolute(optarg).lexically_normal().string();
        } else if (c == Program || c == Source) {
            given.emplace_back(optarg, c == Source);
        } else {
            return usage();
        }
    }
    if (optind != argc - 1 || given.empty())
        return usage();
    return std::nullopt;
}

// A grade is of one submission: Gradescope still gets a results.json that
// says why there is none.
static bool one_to_grade(const std::vector<Submission> &submissions, const Options &options)
{
    if ((!options.vpl && options.gradescope.empty()) || submissions.size() == 1)
        return true;
    std::string names;
    for (const auto &s : submissions)
        names += (names.empty() ? "" : ", ") + s.given;
    const std::string why = format(_("%zu source files (%s), where one is graded: submit the one file of the exercise"),
                                   submissions.size(), names.c_str());
    if (!options.gradescope.empty())
        write_gradescope_refusal(options.gradescope, why, RunFacts{});
    std::fprintf(stderr, _("conform: %s grades one submission, and there are %s; nothing was checked\n"),
                 options.vpl ? "FORMAT=vpl" : "--gradescope", why.c_str());
    return false;
}

int main(int argc, char **argv)
{
    choose_language();
    Options options;
    std::vector<std::pair<std::string, bool>> given; // a path, and whether it is a source
    if (const auto refused = read_options(argc, argv, options, given))
        return *refused;
    const char *output = argv[optind];
    std::vector<Submission> submissions;
    std::set<std::string> taken;
    for (const auto &[path, source] : given)
        if (!add_submissions(path, source, submissions, taken)) {
            if (!options.gradescope.empty())
                write_gradescope_refusal(options.gradescope,
                                         _("it holds no C or C++ source file (.c, .cpp, .cc or .cxx)"), RunFacts{});
            return 2;
        }
    if (!one_to_grade(submissions, options))
        return 2;
    // VPL reads the standard output: what is said on the way goes to stderr.
    if (options.vpl)
        keep_stdout_for_the_grade();
    try {
        // The checks' own sandboxes keep their folders inside this one's,
        // which goes when conform ends.
        setenv(harness::variable::staging, sandbox_scratch().c_str(), 1);
        const std::string out = fs::absolute(output).lexically_normal().string();
        return conform_all(out, submissions, options);
    } catch (const std::exception &e) {
        std::fprintf(stderr, _("conform: CHECKER ERROR: %s\n"), e.what());
        return 2;
    }
}
