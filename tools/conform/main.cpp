// conform: checks builds of exercicio1, ours or anyone's, one or a whole
// class at once, against the program's behaviour with the suite's own
// checks. Reports a line per behaviour (and desktop), a page per submission,
// a page for the class and results.json.
//
//   conform OUTPUT-DIRECTORY [--unsandboxed] [--rubric RUBRIC.json] [--format FORMAT]
//           [--gradescope RESULTS.json] [--reference SOURCE] (--program PATH | --source PATH)...
//   conform --merge OUTPUT-DIRECTORY [--format FORMAT] RUN-DIRECTORY...
//
// Scores each by the rubric (tools/conform/rubric.json, out of 10, unless
// --rubric names another); writes OUTPUT-DIRECTORY/junit.xml too, and
// Gradescope's results.json where asked. FORMAT is what the standard output
// gets: lines (the default), vpl, json, junit, gradescope or html.
// --reference makes a teacher's program the contract: it is built and run
// as a submission is, and what it is seen to do, every check expects.
// --merge makes one class of the output folders of earlier runs, each of a
// submission or a few, wherever they ran: a folder without results.json is
// a submission whose run was stopped or never ran, NOT CHECKED.
// Any path, relative or absolute; a folder given as a source stands for the
// C and C++ files in it. Exits 0 only when every submission passes
// everything, 1 when any fails, and 2 when nothing could be checked, or the
// checker itself was in trouble (CHECKER ERROR).

#include "causes.hpp"
#include "console.hpp"
#include "language.hpp"
#include "report/report.hpp"
#include "rerun.hpp"
#include "rubric.hpp"
#include "run/check_runs.hpp"
#include "run/checks.hpp"
#include "run/given.hpp"
#include "run/leftovers.hpp"
#include "run/look_apart.hpp"
#include "run/merge.hpp"
#include "run/output_folder.hpp"
#include "run/reference.hpp"
#include "run/runnable.hpp"
#include "run/sandbox_facts.hpp"
#include "run/sources.hpp"
#include "submission.hpp"
#include "summary.hpp"

#include "contract.hpp"
#include "proc.hpp"
#include "sandbox_ids.hpp"
#include "sandbox_scratch.hpp"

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

// Whether each can be run at all, and a first look at its window, as
// many at once as there are cores where runs bound their own tasks, else
// one after another.
static void look_at_each(const std::string &out, std::vector<Submission> &submissions, bool sandboxed, bool bound)
{
    std::vector<Submission *> to_look;
    for (auto &s : submissions) {
        if (!s.checked())
            continue;
        // Part of the look: whether it can be run at all.
        if (const auto why = why_not_runnable(s.program(), s.from_source ? "" : s.given); !why.empty()) {
            s.look.stop.unusable = why;
            continue;
        }
        to_look.push_back(&s);
    }
    look_apart(to_look, out, sandboxed, bound ? cpus() : 1, [](const Submission &s) {
        std::fprintf(progress_stream(), _("Checking %s\n"), s.given.c_str());
        std::fflush(progress_stream());
    });
}

// The exit status: 0 only if every submission passes everything, 1 if any
// fails, 2 if nothing could be judged or the checker was in trouble.
static int exit_status(const std::vector<Submission> &submissions)
{
    const bool trouble = std::any_of(submissions.begin(), submissions.end(),
                                     [](const Submission &s) { return !s.checker_error().empty() || s.troubled(); });
    // A source that does not compile was checked, and failed; a program
    // that cannot be run at all, or crashes at once, was not.
    const auto judged = std::count_if(submissions.begin(), submissions.end(), [](const Submission &s) {
        return s.checked() || !s.build.stop.unusable.empty();
    });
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
    bool rubric_given = false;
    const Report *format = report_named("lines"); // what the standard output gets
    std::string gradescope;                       // where Gradescope's results.json goes, if anywhere
    bool merge = false;                           // of earlier runs' output folders
    std::string reference;                        // the teacher's reference source, if any
    std::string rubric_path;                      // the rubric as given, if any
};

// Those whose grade the checker's trouble left incomplete, and how to check
// them again: the class itself went on.
static void say_what_to_run_again(const std::vector<Submission> &submissions, const Options &options)
{
    const std::string commands =
        rerun_commands(submissions, {options.reference, options.rubric_path, options.sandboxed});
    if (commands.empty())
        return;
    const auto n = static_cast<unsigned long>(
        std::count_if(submissions.begin(), submissions.end(), [](const Submission &s) { return s.grades.incomplete; }));
    // TRANSLATORS: the commands follow, one a line.
    std::fprintf(stderr,
                 ngettext("conform: the checker's own trouble left %lu grade incomplete, no fault of the "
                          "student's; to check it again:\n%s",
                          "conform: the checker's own trouble left %lu grades incomplete, no fault of the "
                          "students'; to check them again:\n%s",
                          n),
                 n, commands.c_str());
}

// The reports that a run ends with, stopped or not: the chosen one on the
// standard output, and Gradescope's in its file where asked.
static void report(const Outcome &outcome, const Options &options)
{
    if (!options.gradescope.empty())
        write_report_file(*report_named("gradescope"), outcome, options.gradescope);
    options.format->write(outcome, report_stream());
    std::fflush(report_stream());
}

// Each stage in turn (build, first look, checks, grades), then the reports.
// The programs run sandboxed unless --unsandboxed said not.
static int conform_all(const std::string &out, std::vector<Submission> &submissions, Options options)
{
    const bool sandboxed = options.sandboxed;
    if (!sandboxed)
        std::fprintf(stderr, "%s",
                     _("conform: WARNING: SANDBOX=off: the programs run unsandboxed, with your rights\n"));
    prepare_output(out, submissions);
    const bool any_to_check =
        std::any_of(submissions.begin(), submissions.end(), [](const Submission &s) { return s.checked(); });
    RunFacts facts;
    facts.sandboxed = sandboxed;
    facts.rubric = options.rubric.name;
    if (any_to_check && sandboxed) {
        if (auto why = take_the_sandbox(facts, submissions.size()); !why.empty()) {
            report({out, submissions, facts, "", why}, options);
            return 2;
        }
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
    // The reference's record is the contract of every check that follows,
    // and its notes say the exercise's advice and, unless --rubric said
    // otherwise, its rubric.
    Exercise exercise = exercise_1();
    if (!options.reference.empty()) {
        auto recorded =
            record_reference(out, options.reference, true, sandboxed, sandboxed && geteuid() == 0 ? ids.take() : 0);
        setenv(harness::variable::reference, recorded.record.c_str(), 1);
        exercise = std::move(recorded.exercise);
        if (exercise.rubric && !options.rubric_given)
            options.rubric = *exercise.rubric;
    }
    facts.rubric = options.rubric.name;
    facts.exercise = exercise.id;
    facts.exercise_name = exercise.name;
    build_sources(submissions, out, sandboxed);
    const bool bound = runs_bound_their_own_tasks(sandboxed);
    look_at_each(out, submissions, sandboxed, bound);
    // Each submission's lines, grades, causes and page as soon as its
    // checks are done; those that were not checked after them.
    std::set<const Submission *> finished;
    const auto finish = [&](Submission &s) {
        name_own_file(s);
        summarize(s);
        s.grades = grade(s, options.rubric);
        s.causes = find_causes(s, exercise);
        finished.insert(&s);
    };
    run_checks(out, submissions, sandboxed, bound, [&](Submission &s) {
        finish(s);
        write_submission_files(out, s, facts);
    });
    std::string errors;
    for (auto &s : submissions) {
        if (finished.count(&s) == 0)
            finish(s);
        if (s.checked() && errors.empty())
            errors = checker_errors(s);
    }
    const Outcome outcome{out, submissions, facts, "",
                          errors.empty() ? "" : format(_("the checks themselves are wrong: %s"), errors.c_str())};
    write_output_folder(outcome);
    report(outcome, options);
    say_what_to_run_again(submissions, options);
    if (!errors.empty()) {
        std::fprintf(stderr, _("conform: CHECKER ERROR: the checks themselves are wrong:\n%s"), errors.c_str());
        return 2;
    }
    return exit_status(submissions);
}

// One class of the output folders of earlier runs, reported as a run's,
// with a run's exit status.
static int merge_all(const std::string &out, const std::vector<std::string> &dirs, const Options &options)
{
    RunFacts facts;
    const auto submissions = merge_runs(dirs, out, facts);
    write_merged(out, submissions, facts);
    report({out, submissions, facts, "", ""}, options);
    return exit_status(submissions);
}

static int usage()
{
    std::fprintf(stderr,
                 "usage: conform OUTPUT-DIRECTORY [--unsandboxed] [--rubric RUBRIC.json] [--format %s] "
                 "[--gradescope RESULTS.json] [--reference SOURCE] (--program PATH | --source PATH)...\n"
                 "       conform --merge OUTPUT-DIRECTORY [--format FORMAT] RUN-DIRECTORY...\n",
                 report_names().c_str());
    return 2;
}

// The options, in any order; the output folder is the one argument that is
// no option. A rubric or a format that will not do stops it before anything
// runs: then the exit status.
static std::optional<int> read_options(int argc, char **argv, Options &options,
                                       std::vector<std::pair<std::string, bool>> &given)
{
    enum {
        Program = 'p',
        Source = 's',
        Unsandboxed = 'u',
        RubricFile = 'r',
        Format = 'f',
        Gradescope = 'g',
        Merge = 'm',
        Reference = 'R'
    };
    static const option long_options[] = {{"program", required_argument, nullptr, Program},
                                          {"source", required_argument, nullptr, Source},
                                          {"unsandboxed", no_argument, nullptr, Unsandboxed},
                                          {"rubric", required_argument, nullptr, RubricFile},
                                          {"format", required_argument, nullptr, Format},
                                          {"gradescope", required_argument, nullptr, Gradescope},
                                          {"merge", no_argument, nullptr, Merge},
                                          {"reference", required_argument, nullptr, Reference},
                                          {nullptr, 0, nullptr, 0}};
    for (int c; (c = getopt_long(argc, argv, "", long_options, nullptr)) != -1;) {
        std::string error;
        if (c == Merge) {
            options.merge = true;
        } else if (c == Unsandboxed) {
            options.sandboxed = false;
        } else if (c == RubricFile) {
            const auto rubric = read_rubric(optarg, error);
            if (!rubric) {
                std::fprintf(stderr, _("conform: %s; nothing was checked\n"), error.c_str());
                return 2;
            }
            options.rubric = *rubric;
            options.rubric_given = true;
            options.rubric_path = optarg;
        } else if (c == Format) {
            options.format = report_named(optarg);
            if (options.format == nullptr) {
                std::fprintf(stderr, _("conform: the format is one of %s, not '%s'; nothing was checked\n"),
                             report_names().c_str(), optarg);
                return 2;
            }
        } else if (c == Gradescope) {
            options.gradescope = fs::absolute(optarg).lexically_normal().string();
        } else if (c == Reference) {
            options.reference = optarg;
        } else if (c == Program || c == Source) {
            given.emplace_back(optarg, c == Source);
        } else {
            return usage();
        }
    }
    // A merge grades nothing anew and runs nothing: it takes only a format.
    if (options.merge)
        return argc - optind >= 2 && given.empty() && options.sandboxed && options.gradescope.empty() &&
                       options.reference.empty() && options.rubric.name == default_rubric().name
                   ? std::nullopt
                   : std::optional(usage());
    if (optind != argc - 1 || given.empty())
        return usage();
    return std::nullopt;
}

// A grade is of one submission: Gradescope still gets a results.json that
// says why there is none.
static bool one_to_grade(const std::vector<Submission> &submissions, const Options &options)
{
    if ((!options.format->one_submission && options.gradescope.empty()) || submissions.size() == 1)
        return true;
    std::string names;
    for (const auto &s : submissions)
        names += (names.empty() ? "" : ", ") + s.given;
    const std::string why = format(_("%zu source files (%s), where one is graded: submit the one file of the exercise"),
                                   submissions.size(), names.c_str());
    std::fprintf(stderr, _("conform: %s grades one submission, and there are %s; nothing was checked\n"),
                 options.format->one_submission ? ("FORMAT=" + std::string(options.format->name)).c_str()
                                                : "--gradescope",
                 why.c_str());
    report({"", {}, RunFacts{}, why, ""}, options);
    return false;
}

int main(int argc, char **argv)
{
    choose_language();
    start_removing_leftovers();
    // What a check process leaves when it is killed comes here, to be
    // ended, not to init.
    harness::adopt_orphans();
    Options options;
    std::vector<std::pair<std::string, bool>> given; // a path, and whether it is a source
    if (const auto refused = read_options(argc, argv, options, given))
        return *refused;
    const char *output = argv[optind];
    if (options.merge) {
        keep_stdout_for_the_report(std::string(options.format->name) != "lines");
        try {
            return merge_all(fs::absolute(output).lexically_normal().string(),
                             std::vector<std::string>(argv + optind + 1, argv + argc), options);
        } catch (const OtherExercise &e) {
            std::fprintf(stderr, _("conform: %s; nothing was merged\n"), e.what());
            return 2;
        } catch (const std::exception &e) {
            std::fprintf(stderr, _("conform: CHECKER ERROR: %s\n"), e.what());
            return 2;
        }
    }
    std::vector<Submission> submissions;
    std::set<std::string> taken;
    for (const auto &[path, source] : given)
        if (!add_submissions(path, source, submissions, taken)) {
            report({"", {}, RunFacts{}, _("it holds no C or C++ source file (.c, .cpp, .cc or .cxx)"), ""}, options);
            return 2;
        }
    drop_unmatched_globs(submissions);
    if (!one_to_grade(submissions, options))
        return 2;
    // Where a machine reads the standard output, what is said on the way
    // goes to stderr.
    keep_stdout_for_the_report(std::string(options.format->name) != "lines");
    try {
        // The checks' own sandboxes keep their folders inside this one's,
        // which goes when conform ends.
        setenv(harness::variable::staging, sandbox_scratch().c_str(), 1);
        remove_when_stopped(sandbox_scratch());
        const std::string out = fs::absolute(output).lexically_normal().string();
        return conform_all(out, submissions, options);
    } catch (const RefusedReference &e) {
        std::fprintf(stderr, _("conform: %s; nothing was checked\n"), e.what());
        harness::end_children();
        return 2;
    } catch (const std::exception &e) {
        std::fprintf(stderr, _("conform: CHECKER ERROR: %s\n"), e.what());
        harness::end_children();
        try {
            report({"", submissions, RunFacts{}, "", e.what()}, options);
        } catch (const std::exception &) { // said already
        }
        return 2;
    }
}
