#include "html_parts.hpp"
#include "printable.hpp"

#include "language.hpp"
#include "rubric.hpp"

#include "page_css.hpp" // made from page.css

#include <algorithm>
#include <sstream>

namespace conform {

std::string escape(const std::string &text)
{
    std::string out;
    for (const char c : harness::printable(text, true)) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string css_class(Status status)
{
    std::string name = label(status);
    std::replace(name.begin(), name.end(), ' ', '-');
    return name;
}

std::string anchor(const Line &line)
{
    std::string id = line.behaviour + "-" + line.desktop;
    std::replace(id.begin(), id.end(), ' ', '-');
    return id;
}

std::string head(const std::string &title)
{
    return "<!DOCTYPE html>\n<html lang=\"" + page_language() +
           "\"><head><meta charset=\"utf-8\">\n<meta name=\"viewport\" content=\"width=device-width, "
           "initial-scale=1\">\n<title>" +
           escape(title) + "</title>\n" + "<style>\n" + page_css + "</style>\n</head><body>\n";
}

std::string sandbox_note(const RunFacts &facts)
{
    if (!facts.sandboxed)
        return std::string("<p><strong>") +
               _("The programs ran unsandboxed, with the rights of whoever ran the check.") + "</strong></p>\n";
    return "<p>" + escape(format(_("The programs ran in a sandbox (%s)"), facts.sandbox.c_str())) +
           (facts.bounds.empty() ? std::string() : ": " + escape(shown_name(facts.bounds))) + "." +
           (facts.lacks.empty()
                ? std::string()
                : " " + escape(format(_("The sandbox: %s; %s"), facts.sandbox.c_str(), facts.lacks.c_str())) + ".") +
           (facts.layers.empty() ? std::string()
                                 : " " + escape(format(_("Its layers: %s"), shown_names(facts.layers).c_str())) + ".") +
           "</p>\n";
}

std::string score_of(const Submission &s)
{
    if (s.grades.incomplete) {
        // TRANSLATORS: in place of a score, where the checker's trouble
        // kept it from being graded; it must be run again.
        return _("incomplete");
    }
    return format(_("%s of %s"), shown_number(s.grades.score).c_str(), shown_number(s.grades.max_score).c_str());
}

const BehaviourGrade *grade_of(const Submission &s, const std::string &behaviour)
{
    const auto g = std::find_if(s.grades.behaviours.begin(), s.grades.behaviours.end(),
                                [&](const BehaviourGrade &b) { return b.behaviour == behaviour; });
    return g == s.grades.behaviours.end() ? nullptr : &*g;
}

std::string points_of(const Submission &s, const std::string &behaviour)
{
    const auto *g = grade_of(s, behaviour);
    if (g != nullptr && g->excused) {
        // TRANSLATORS: in place of the points of a behaviour left out of
        // the score.
        return _("not counted");
    }
    if (g != nullptr && g->incomplete)
        return _("incomplete");
    return g == nullptr ? "" : shown_number(g->points) + "/" + shown_number(g->max_points);
}

} // namespace conform
