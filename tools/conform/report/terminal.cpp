#include "terminal.hpp"

#include "causes.hpp"
#include "language.hpp"
#include "printable.hpp"
#include "rubric.hpp"
#include "summary.hpp"

#include <cstdio>
#include <filesystem>
#include <functional>

namespace conform {

// "image, calls" of the lines that are so.
static std::string titles(const Submission &s, const std::function<bool(const Line &)> &which)
{
    std::string list;
    for (const auto &line : s.lines)
        if (which(line))
            list += (list.empty() ? "" : ", ") + line.shown_title();
    return list;
}

// "7.5 of 10"
static std::string score(const Submission &s)
{
    char text[128];
    // TRANSLATORS: a score: points earned of the rubric's most.
    std::snprintf(text, sizeof text, _("%s of %s"), shown_number(s.grades.score).c_str(),
                  shown_number(s.grades.max_score).c_str());
    return text;
}

// The same, and what it is out of where the exercise kept a behaviour from
// being checked: "9 of 9 (input could not be checked for this exercise)".
// Where the checker's trouble kept it from being graded, that in its place.
static std::string score_out_of(const Submission &s)
{
    if (s.grades.incomplete)
        return incomplete_words(s.grades);
    return score(s) + excused_note(s.grades);
}

// "Score: 7.5 of 10 (window 1/1, image 0/2, ..., input not counted)"
static std::string score_line(const Submission &s)
{
    std::string each;
    bool any_counted = false;
    for (const auto &g : s.grades.behaviours) {
        each.append(each.empty() ? "" : ", ");
        any_counted = any_counted || !g.excused;
        const std::string name = shown_name(g.behaviour);
        // TRANSLATORS: a behaviour left out of the score: "input not counted".
        each.append(g.excused ? format(_("%s not counted"), name.c_str())
                              : name + " " + shown_number(g.points) + "/" + shown_number(g.max_points));
    }
    return any_counted && !s.grades.incomplete ? _("Score: ") + score(s) + " (" + each + ")"
                                               : _("Score: ") + score_out_of(s);
}

// Each cause once, before the lines it fails: what is wrong, what to
// change and where, and what it costs.
static void print_causes(const Submission &s, FILE *to)
{
    const size_t n = s.causes.size();
    for (size_t i = 0; i < n; ++i) {
        const Cause &c = s.causes[i];
        std::fprintf(to, _("CAUSE %zu of %zu: %s"), i + 1, n, c.what.c_str());
        if (auto change = change_words(c); !change.empty()) {
            // Code of several lines, indented under the words.
            for (auto at = change.find('\n'); at != std::string::npos; at = change.find('\n', at + 1))
                change.insert(at + 1, "    ");
            std::fprintf(to, "\n  %s", change.c_str());
        }
        std::fprintf(to, "\n  %s\n", cost_words(c).c_str());
    }
}

// A folder of the output as the person at the terminal reaches it: from
// where they are, where it lies below; else whole.
static std::string from_here(const std::string &path)
{
    std::error_code error;
    const std::string here = std::filesystem::current_path(error).string() + "/";
    return !error && path.compare(0, here.size(), here) == 0 ? path.substr(here.size()) : path;
}

// Where the person at the terminal finds what the compiler said.
static std::string compiler_messages(const Submission &s, const std::string &out)
{
    // Only where the build stopped it: a crash is none of the compiler's.
    if (s.build.stop.unusable.empty() || s.build.compile_log.empty())
        return "";
    return format(_("; the compiler's messages: %s"), from_here(s.dir(out) + "/" + s.build.compile_log).c_str());
}

// A submission's line in a class: its status, and what failed and what was
// not checked, named apart.
static std::string class_line(const Submission &s, const std::string &out)
{
    if (!s.checker_error().empty())
        return std::string(_(label(Status::CheckerError))) + "  " + s.given + ": " +
               harness::printable(s.checker_error());
    if (!s.not_checked().empty())
        return std::string(_(label(Status::NotChecked))) + "  " + s.given + ": " + harness::printable(s.not_checked());
    if (!s.checked())
        return std::string(_(label(Status::Fail))) + "  " + s.given + ": " + harness::printable(s.unusable()) +
               compiler_messages(s, out) + _("; score ") + score_out_of(s);
    const auto failed =
        titles(s, [](const Line &l) { return l.status != Status::Pass && l.status != Status::NotChecked; });
    // The exercise's gaps are its score's to tell: they cost nothing.
    const auto not_checked = titles(s, [](const Line &l) { return l.status == Status::NotChecked && !l.exercise_gap; });
    std::string line = _(label(s.troubled() ? Status::CheckerError : s.passed() ? Status::Pass : Status::Fail));
    line.append("  ").append(s.given).append(": ").append(counts(s));
    if (!failed.empty())
        line.append(_("; failed: ")).append(failed);
    if (!not_checked.empty())
        line.append(_("; not checked: ")).append(not_checked);
    return line.append(_("; score ")).append(score_out_of(s));
}

// The terminal's lines: for one submission, a line per behaviour; for a
// class, a line per submission.
static void print_sandbox(const RunFacts &facts, FILE *to)
{
    if (facts.lacks.empty())
        std::fprintf(to, _("The sandbox: %s\n"), facts.sandbox.c_str());
    else
        std::fprintf(to, _("The sandbox: %s; %s\n"), facts.sandbox.c_str(), facts.lacks.c_str());
    if (!facts.layers.empty())
        std::fprintf(to, _("Its layers: %s\n"), shown_names(facts.layers).c_str());
}

void write_lines(const Outcome &outcome, FILE *to)
{
    // Where the run stopped, conform has said why on stderr.
    if (outcome.stopped())
        return;
    const auto &submissions = outcome.submissions;
    const auto &facts = outcome.facts;
    const auto &out = outcome.out;
    if (submissions.size() == 1 && !submissions.front().checked()) {
        const Submission &s = submissions.front();
        if (!s.checker_error().empty())
            std::fprintf(stderr, _("conform: CHECKER ERROR: %s\n"), harness::printable(s.checker_error()).c_str());
        else
            std::fprintf(stderr, "conform: %s%s\n", harness::printable(s.stop_reason()).c_str(),
                         compiler_messages(s, out).c_str());
        print_causes(s, to);
        return;
    }
    if (submissions.size() == 1) {
        const Submission &s = submissions.front();
        print_causes(s, to);
        for (const auto &line : s.lines)
            std::fprintf(to, "%-4s  %s%s%s\n", _(label(line.status)), line.shown_title().c_str(),
                         line.status == Status::Pass ? "" : ": ", shown_reason(line).c_str());
        std::fprintf(to, "%s\n%s\n", counts(s).c_str(), score_line(s).c_str());
        std::fprintf(to, _("The report: %s/index.html\n"), from_here(s.dir(out)).c_str());
        print_sandbox(facts, to);
        return;
    }
    for (const auto &s : submissions)
        std::fprintf(to, "%s\n", class_line(s, out).c_str());
    const std::string shown = from_here(out);
    std::fprintf(to, _("The class: %s/index.html; for programs: %s/results.json\n"), shown.c_str(), shown.c_str());
    print_sandbox(facts, to);
}

} // namespace conform
