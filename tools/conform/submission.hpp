// What make conform knows of one submission: where it came from, what keeps
// it from being checked, and what each check and each behaviour found.
#pragma once

#include "verdict_record.hpp"

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace conform {

// Worst last: a behaviour takes the worst status of its checks. TIMEOUT and
// CRASH count against the submission: a check that ran out of time, or that
// died before it could say anything. CHECKER ERROR is the checker's own
// trouble (a sandbox that could not be made, say), never the submission's.
enum class Status { Pass, NotChecked, Fail, Timeout, Crash, CheckerError };

const char *label(Status status); // "PASS", "NOT CHECKED", ...

struct CheckResult {
    std::string check;     // "Suite.Name", as GoogleTest names it
    std::string behaviour; // as the check declares it
    std::string desktop;   // as the check declares it: "bare", "openbox", ...
    Status status = Status::Crash;
    std::string reason;  // one line
    std::string details; // all the check said
    std::vector<std::string> pictures;
    std::vector<harness::Finding> findings; // why it failed, where the check could tell
    bool held_back = false;                 // a wait ran out as the machine held it back
    // Ended by the machine's trouble: a tool or server that would not
    // start, or its process killed from outside. It runs again.
    bool machine_trouble = false;
    bool exercise_gap = false; // not checked for the exercise's sake: it costs no points
    std::string needs;         // not checked for want of this behaviour, which failed
};

// One line of the report: a behaviour, on one desktop.
struct Line {
    std::string behaviour;
    std::string desktop;
    Status status = Status::Pass;
    std::string reason; // the first check's with that status
    int checks = 0;
    int passed = 0;
    std::vector<const CheckResult *> not_passed;
    // NOT CHECKED for the exercise's sake alone: each check that did not
    // pass is an exercise gap.
    bool exercise_gap = false;
    // Passed, or left unchecked for the exercise's sake alone: no fault of
    // the submission's.
    bool costs_nothing() const { return status == Status::Pass || exercise_gap; }

    // "image", or "image (openbox)" off the bare X server; shown_title() is
    // the same as a person reads it, in the user's language.
    std::string title() const;
    std::string shown_title() const;
};

struct Picture {
    std::string caption;
    std::string file; // beside the submission's page
};

// What a change does to the line it names: puts the code in its place,
// adds it before or after it, or takes the line out.
enum class Edit { Replace, Before, After, Remove };

// One fault of a submission, told once however many lines it fails: what
// is wrong, what to change and where, and what it costs.
struct Cause {
    std::string fault;                   // the contract's name of it; empty where no check could say
    std::string what;                    // in the reader's language
    std::string change;                  // code to write, or empty
    std::string where;                   // "FILE:LINE" in the student's file, or empty
    Edit edit = Edit::Replace;           // what the change does to that line
    std::vector<size_t> lines;           // the lines it fails, as indexes of Submission::lines
    std::vector<std::string> behaviours; // theirs, in order
    double points = 0;                   // what those behaviours lose
};

// Why a submission goes no further, as the stage that stopped it says.
struct Stop {
    std::string unusable;      // its own fault
    std::string checker_error; // the checker's trouble, not its
    // Neither: its checks never finished, as a merge finds where the task
    // that checked it was stopped or never ran.
    std::string not_checked;
    // What mends its own fault, where the stage can tell: a header of
    // Windows alone, the line a crash came from.
    std::optional<Cause> cause;
    bool stopped() const { return !unusable.empty() || !checker_error.empty() || !not_checked.empty(); }
};

// What the build of a source made.
struct Build {
    std::string program;     // what runs; empty until there is one
    std::string compile_log; // the compiler's output, beside its page
    std::string source;      // the copy that was built, as the compiler and the debug information name it
    Stop stop;
};

// What the first look found: whether it runs and shows its window.
struct Look {
    std::vector<Picture> pictures;
    Stop stop;
    // Why the program never rests, where it never did in the first look:
    // the checks that need it at rest are told at once.
    std::string never_rests;
};

// What held for the whole run, which every output tells.
struct RunFacts {
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    bool sandboxed = true;
    std::string sandbox = "none";        // which ran: "bubblewrap", "fallback" or "none"
    std::string lacks;                   // what it does not guarantee, where it is the weaker one
    std::string bounds;                  // what bounded it
    std::vector<std::string> layers;     // what it is made of, in English (N_): shown_layers() says them
    std::string rubric;                  // its name
    std::string exercise = "exercicio1"; // its name for machines (Exercise::id)
    // Its name in each language, for people; empty for Exercise 1's.
    std::map<std::string, std::string> exercise_name;
};

// What one behaviour earns by the rubric.
struct BehaviourGrade {
    std::string behaviour;
    bool passed = false; // every line of it passed
    // Left out of the score: every line that did not pass is an exercise
    // gap. It earns nothing and is not counted in the most.
    bool excused = false;
    // Not judged whole, for the checker's trouble alone: a line of it is a
    // CHECKER ERROR and none is the submission's fault. It must be run
    // again; what it earns until then is no grade.
    bool incomplete = false;
    double points = 0;
    double max_points = 0; // the rubric's, excused or not
};

struct Grades {
    std::string rubric; // its name
    std::vector<BehaviourGrade> behaviours;
    double score = 0;
    double max_score = 0; // of the behaviours that could be checked
    // The checker's trouble kept it from being graded: a behaviour is
    // incomplete, or the checker could not check it at all.
    bool incomplete = false;
    // The rubric's whole, excused behaviours too.
    double whole() const;
};

// Each stage adds its own part and only reads the earlier ones': `given`
// makes the first fields, `sources` the build, `first_look` the look,
// `checks` the results, `summary` the lines, `rubric` the grades (see
// docs/architecture.md). No stage changes what an earlier
// one made.
struct Submission {
    std::string name;  // its folder in the output, and its row
    std::string given; // the path as given
    std::string path;  // the same, absolute
    bool from_source = false;
    Stop refused; // not a source, or a glob that matched nothing; or a merge's
    Build build;  // of a source; a program is run as it is
    Look look;
    std::vector<CheckResult> results;
    double seconds = 0; // from its first look to its last check
    // As root, the user that its builds and programs run as, one of its own
    // (harness::SandboxIds'); 0 where none is needed.
    unsigned sandbox_id = 0;
    std::optional<std::string> sandbox_id_text() const
    {
        return sandbox_id != 0 ? std::optional(std::to_string(sandbox_id)) : std::nullopt;
    }
    std::vector<Line> lines;
    Grades grades;
    std::vector<Cause> causes;

    std::string dir(const std::string &out) const { return out + "/" + name; }
    const std::string &program() const { return from_source ? build.program : path; }
    // The first stage's that stopped it; none stopped it if that is empty.
    const Stop &stop() const;
    const std::string &unusable() const { return stop().unusable; }
    const std::string &checker_error() const { return stop().checker_error; }
    const std::string &not_checked() const { return stop().not_checked; }
    // What to say of one that is stopped and not by the checker's trouble:
    // its fault, or that it was not checked and why.
    std::string stop_reason() const;
    bool checked() const { return !stop().stopped(); }
    // Whether every line passed, or went unchecked only for the exercise's sake.
    bool passed() const;
    // Whether any line is a checker error: the checker's trouble, not its.
    bool troubled() const;
};

} // namespace conform
