#include "vpl.hpp"

#include "causes.hpp"
#include "language.hpp"
#include "printable.hpp"
#include "rubric.hpp"
#include "summary.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace conform {

// One line: a reason may hold what a program printed, and no line of it may
// start a line of VPL's own.
static std::string one_line(std::string text)
{
    // Both kinds of line end become spaces, so a reason of "a\nGrade :=>> 10" stays inside its
    // comment as "a Grade :=>> 10".
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return harness::printable(text);
}

static double from_environment(const char *name, double otherwise)
{
    const char *value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        return otherwise;
    // The whole value must be a number: "7.5" gives 7.5, while "10x" leaves `end` short of the end
    // and gives `otherwise`.
    char *end = nullptr;
    const double number = std::strtod(value, &end);
    return end != value && *end == '\0' ? number : otherwise;
}

// Each behaviour that did not pass: what it costs, and its lines that did
// not pass.
static void write_behaviours(FILE *grade_stream, const Submission &s)
{
    for (const auto &b : s.grades.behaviours) {
        if (b.passed)
            continue;
        std::fprintf(grade_stream, "Comment :=>>-%s: %s\n", shown_name(b.behaviour).c_str(),
                     (b.excused      ? std::string(_("not counted"))
                      : b.incomplete ? std::string(_("incomplete"))
                                     : format(_("0 of %s"), shown_points(b.max_points).c_str()))
                         .c_str());
        for (const auto &line : s.lines)
            if (line.behaviour == b.behaviour && line.status != Status::Pass)
                std::fprintf(grade_stream, "Comment :=>>%s %s: %s\n", _(label(line.status)), line.shown_title().c_str(),
                             one_line(shown_reason(line)).c_str());
    }
}

void write_vpl(const Outcome &outcome, FILE *grade_stream)
{
    // No grade where the run stopped: VPL then keeps none, and shows why.
    if (outcome.stopped()) {
        std::fprintf(grade_stream, "Comment :=>>%s\n",
                     one_line(outcome.checker_error.empty()
                                  ? format(_("not checked: %s"), outcome.refused.c_str())
                                  : std::string(_(label(Status::CheckerError))) + ": " + outcome.checker_error)
                         .c_str());
        std::fflush(grade_stream);
        return;
    }
    const Submission &s = outcome.submissions.front();
    const Grades &g = s.grades;
    std::fprintf(grade_stream, "Comment :=>>-%s: %s\n", outcome.facts.exercise.c_str(),
                 one_line(g.incomplete ? incomplete_words(g)
                                       : format(_("%s of %s, by %s"), shown_number(g.score).c_str(),
                                                shown_points(g.max_score).c_str(), shown_name(g.rubric).c_str()) +
                                             excused_note(g))
                     .c_str());
    if (!s.checked())
        std::fprintf(grade_stream, "Comment :=>>%s\n",
                     one_line(s.checker_error().empty()
                                  ? s.stop_reason()
                                  : std::string(_(label(Status::CheckerError))) + ": " + s.checker_error())
                         .c_str());
    for (size_t i = 0; i < s.causes.size(); ++i)
        std::fprintf(grade_stream, "Comment :=>>-%s\n", one_line(cause_line(s, i)).c_str());
    write_behaviours(grade_stream, s);
    // Nothing could be checked for this exercise: no grade, as where the
    // run stopped, rather than a 0 the student did nothing to earn.
    // Nor where the checker's trouble kept it from being graded: it is to
    // be run again.
    if (g.incomplete || (g.max_score <= 0 && !excused_words(g).empty())) {
        std::fflush(grade_stream);
        return;
    }
    // Where VPL gives no scale, the rubric's whole, excused behaviours too:
    // the share of what could be checked maps onto it.
    const double min = from_environment("VPL_GRADEMIN", 0);
    const double max = from_environment("VPL_GRADEMAX", g.whole());
    const double share = g.max_score > 0 ? g.score / g.max_score : 0;
    std::fprintf(grade_stream, "Grade :=>> %s\n", points_text(min + (max - min) * share).c_str());
    std::fflush(grade_stream);
}

} // namespace conform
