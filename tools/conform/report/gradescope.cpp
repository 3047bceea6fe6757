#include "gradescope.hpp"

#include "causes.hpp"
#include "compiler_words.hpp"
#include "language.hpp"
#include "printable.hpp"
#include "rubric.hpp"
#include "summary.hpp"

#include "posix.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace conform {

// Newlines become spaces, so that a text of several lines stays within one list item, and a
// backslash goes before each character that could be markup: "a_b" becomes "a\_b".
std::string markdown_text(const std::string &text)
{
    std::string out;
    for (const char c : harness::printable(text, true)) {
        if (c == '\n') {
            out += ' ';
            continue;
        }
        if (std::strchr("\\`*_{}[]()<>#+-.!|~&", c) != nullptr)
            out += '\\';
        out += c;
    }
    return out;
}

static double seconds_since(const RunFacts &facts)
{
    // The steady clock does not follow changes to the system's time, so the duration cannot come
    // out negative because of one.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - facts.started).count();
}

static std::string sandbox_words(const RunFacts &facts)
{
    if (!facts.sandboxed)
        return _("The program ran unsandboxed, with the rights of whoever ran the check.");
    std::string words = facts.lacks.empty()
                            ? format(_("The program ran in a sandbox (%s): %s."), facts.sandbox.c_str(),
                                     shown_name(facts.bounds).c_str())
                            : format(_("The program ran in a sandbox (%s): %s; %s."), facts.sandbox.c_str(),
                                     shown_name(facts.bounds).c_str(), facts.lacks.c_str());
    if (!facts.layers.empty())
        words += " " + format(_("Its layers: %s."), shown_names(facts.layers).c_str());
    return words;
}

static void write(FILE *to, const nlohmann::json &results)
{
    // With the replace handler, bytes that are not valid UTF-8 become the replacement character;
    // the default handler would throw and no results would be written.
    std::fprintf(to, "%s\n", results.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
}

// A results.json that gives no grade, and says why.
static void write_refusal(FILE *to, const std::string &why, const RunFacts &facts)
{
    write(to, {{"score", 0},
               {"execution_time", seconds_since(facts)},
               {"output", harness::printable(facts.exercise + ": " + format(_("not checked: %s"), why.c_str()))},
               {"output_format", "text"},
               {"visibility", "visible"},
               {"tests", nlohmann::json::array()}});
}

// A behaviour's test: its points, and each of its lines in Markdown.
static nlohmann::json behaviour_test(const Submission &s, const BehaviourGrade &g)
{
    std::string output;
    if (!s.checked())
        output = _("Not checked: ") + markdown_text(s.checker_error().empty() ? s.stop_reason() : s.checker_error());
    for (const auto &line : s.lines)
        if (line.behaviour == g.behaviour)
            output += std::string("- **") + _(label(line.status)) + "** " + markdown_text(line.shown_title()) +
                      (line.reason.empty() ? "" : ": " + markdown_text(shown_reason(line))) + "\n";
    if (g.incomplete)
        output = "**" +
                 markdown_text(_("incomplete: the checker's own trouble kept it from being checked; run it again")) +
                 "**\n" + output;
    nlohmann::json test = {{"name", shown_name(g.behaviour)},
                           {"score", g.points},
                           {"max_score", g.excused ? 0 : g.max_points},
                           {"status", g.passed ? "passed" : "failed"},
                           {"output", output},
                           {"output_format", "md"},
                           {"visibility", "visible"}};
    // Neither passed nor failed: it is out of the total, worth nothing; or
    // not judged yet.
    if (g.excused || g.incomplete)
        test.erase("status");
    return test;
}

void write_gradescope(const Outcome &outcome, FILE *to)
{
    const auto &facts = outcome.facts;
    if (outcome.stopped()) {
        write_refusal(to,
                      outcome.checker_error.empty()
                          ? outcome.refused
                          : format(_("CHECKER ERROR, no fault of the submission: %s"), outcome.checker_error.c_str()),
                      facts);
        return;
    }
    const Submission &s = outcome.submissions.front();
    nlohmann::json tests = nlohmann::json::array();
    std::transform(s.grades.behaviours.begin(), s.grades.behaviours.end(), std::back_inserter(tests),
                   [&](const BehaviourGrade &g) { return behaviour_test(s, g); });
    // Gradescope holds a score whatever happens: where the checker's trouble
    // kept it from being graded, the score is 0 and says first that it is
    // none, to be run again (Regrade).
    std::string summary =
        facts.exercise + ": " +
        (s.grades.incomplete ? format(_("INCOMPLETE, no grade: %s (Regrade)"), incomplete_words(s.grades).c_str())
                             : format(_("%s of %s, by %s"), shown_number(s.grades.score).c_str(),
                                      shown_points(s.grades.max_score).c_str(), shown_name(s.grades.rubric).c_str()) +
                                   excused_note(s.grades)) +
        ". " + sandbox_words(facts);
    for (size_t i = 0; i < s.causes.size(); ++i)
        summary += "\n" + cause_line(s, i);
    if (!s.checked()) {
        summary += " " + (s.checker_error().empty()
                              ? format(_("It could not be checked: %s"), s.stop_reason().c_str())
                              : format(_("CHECKER ERROR, the checker's own trouble: %s"), s.checker_error().c_str()));
        // The error as the compiler showed it, with the student's lines.
        if (!s.build.compile_log.empty() && !s.build.stop.unusable.empty())
            summary += "\n\n" + first_error(harness::read_file(outcome.out + "/" + s.name + "/" + s.build.compile_log),
                                            s.build.source, s.given);
    }
    // Gradescope holds the score against the assignment's own total, the
    // rubric's whole: what could be checked is scaled to it, so that what
    // the exercise kept from being checked costs nothing there either.
    const double score = s.grades.incomplete      ? 0
                         : s.grades.max_score > 0 ? s.grades.score * s.grades.whole() / s.grades.max_score
                                                  : s.grades.score;
    write(to, {{"score", score},
               {"execution_time", seconds_since(facts)},
               {"output", harness::printable(summary, true)},
               {"output_format", "text"},
               {"visibility", "visible"},
               {"tests", tests}});
}

} // namespace conform
