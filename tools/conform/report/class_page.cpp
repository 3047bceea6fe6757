#include "html.hpp"
#include "html_parts.hpp"
#include "printable.hpp"

#include "exercise.hpp"
#include "language.hpp"
#include "rubric.hpp"
#include "summary.hpp"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace conform {

// One behaviour of one submission on the class page: the worst status of its
// lines, how many passed, and every line's status and reason to hover over.
static std::string behaviour_cell(const Submission &s, const std::string &behaviour, const std::string &link)
{
    std::vector<const Line *> lines;
    for (const auto &line : s.lines)
        if (line.behaviour == behaviour)
            lines.push_back(&line);
    if (lines.empty())
        return "<td></td>";
    const Line *worst = *std::max_element(lines.begin(), lines.end(),
                                          [](const Line *a, const Line *b) { return a->status < b->status; });
    const auto ok = std::count_if(lines.begin(), lines.end(), [](const Line *l) { return l->status == Status::Pass; });
    std::string tip;
    for (const Line *l : lines)
        tip +=
            l->shown_title() + ": " + _(label(l->status)) + (l->reason.empty() ? "" : " - " + shown_reason(*l)) + "\n";
    std::string cell = "<td class=\"" + css_class(worst->status) + "\" title=\"" + escape(tip) + "\"><a href=\"" +
                       escape(link) + "#" + anchor(*worst) + "\">" + _(label(worst->status)) + "</a>";
    if (lines.size() > 1)
        cell += " <small>" + std::to_string(ok) + "/" + std::to_string(lines.size()) + "</small>";
    // "1/1 point", "0/2 points": the word agrees with the most it may earn.
    const auto *g = grade_of(s, behaviour);
    const unsigned long most = g != nullptr && g->max_points == 1 ? 1 : 2;
    const std::string points = g != nullptr && (g->excused || g->incomplete)
                                   ? points_of(s, behaviour)
                                   : format(ngettext("%s point", "%s points", most), points_of(s, behaviour).c_str());
    return cell + "<br><small>" + points + "</small></td>";
}

// A submission that could not be checked: its reason across the row.
static std::string reason_row(const Submission &s, const std::string &link)
{
    const bool trouble = !s.checker_error().empty();
    const bool not_checked = !s.not_checked().empty();
    return std::string(R"(<td class=")") +
           (trouble       ? "CHECKER-ERROR"
            : not_checked ? "NOT-CHECKED"
                          : "FAIL") +
           R"( reason" colspan=")" + std::to_string(behaviours.size() + 1) + R"("><a href=")" + escape(link) + "\">" +
           (trouble       ? std::string(_(label(Status::CheckerError))) + ": "
            : not_checked ? std::string(_(label(Status::NotChecked))) + ": "
                          : "") +
           escape(trouble       ? s.checker_error()
                  : not_checked ? s.not_checked()
                                : s.unusable()) +
           "</a></td>";
}

void write_class_page(const Outcome &outcome, FILE *to)
{
    const auto &submissions = outcome.submissions;
    const auto &facts = outcome.facts;
    const auto passed =
        std::count_if(submissions.begin(), submissions.end(), [](const Submission &s) { return s.passed(); });
    std::ostringstream page;
    const std::string exercise = shown_exercise(facts);
    page << head(format(_("%s conformance: the class"), exercise.c_str())) << "<h1>"
         << escape(format(_("%s conformance"), exercise.c_str())) << "</h1>\n";
    if (!outcome.checker_error.empty())
        page << "<p class=\"CHECKER-ERROR\">" << _(label(Status::CheckerError)) << ": " << escape(outcome.checker_error)
             << "</p>\n";
    if (!outcome.refused.empty())
        page << "<p class=\"FAIL\">" << escape(format(_("not checked: %s"), outcome.refused.c_str())) << "</p>\n";
    page << "<p>"
         << format(ngettext("%zu submission, %zu passing everything.", "%zu submissions, %zu passing everything.",
                            submissions.size()),
                   submissions.size(), static_cast<size_t>(passed))
         << " "
         << _("Each cell is a behaviour: its worst status on any desktop, how many of its lines passed and its points; "
              "it links to the submission's page.")
         << R"( <a href="results.json">results.json</a></p>)"
         << "\n"
         << sandbox_note(facts) << "<p>" << format(_("Scores by %s."), escape(shown_name(facts.rubric)).c_str())
         << "</p>\n"
         << R"(<div class="scroll"><table class="class"><tr><th class="name">)" << _("submission") << "</th><th>"
         << _("score") << "</th><th>" << _("result") << "</th>";
    for (const auto &behaviour : behaviours)
        page << "<th>" << escape(shown_name(behaviour)) << "</th>";
    page << "</tr>\n";
    for (const auto &s : submissions) {
        const std::string link = s.name + "/index.html";
        // What the score is out of, to hover over: the cells say "not counted".
        const std::string excused = s.grades.incomplete ? incomplete_words(s.grades) : excused_words(s.grades);
        page << R"(<tr><td class="name"><a href=")" << escape(link) << "\">" << escape(s.given) << "</a></td><td"
             << (excused.empty() ? "" : " title=\"" + escape(excused) + "\"") << ">" << score_of(s) << "</td>";
        if (!s.checked()) {
            page << reason_row(s, link) << "</tr>\n";
            continue;
        }
        page << "<td class=\""
             << (s.troubled() ? "CHECKER-ERROR"
                 : s.passed() ? "PASS"
                              : "FAIL")
             << " total\">" << escape(counts(s)) << "</td>";
        for (const auto &behaviour : behaviours)
            page << behaviour_cell(s, behaviour, link);
        page << "</tr>\n";
    }
    page << "</table></div>\n</body></html>\n";
    std::fputs(page.str().c_str(), to);
}

} // namespace conform
