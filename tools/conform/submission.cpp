#include "submission.hpp"

#include "language.hpp"

#include <algorithm>
#include <array>
#include <numeric>

namespace conform {

const char *label(Status status)
{
    switch (status) {
    case Status::Pass:
        return N_("PASS");
    case Status::NotChecked:
        return N_("NOT CHECKED");
    case Status::Fail:
        return N_("FAIL");
    case Status::Timeout:
        return N_("TIMEOUT");
    case Status::Crash:
        return N_("CRASH");
    case Status::CheckerError:
        return N_("CHECKER ERROR");
    }
    return "?";
}

// The bare desktop goes unnamed: behaviour "b" is titled "b" there, and "b (d)" on a desktop "d".
std::string Line::title() const
{
    return desktop == "bare" ? behaviour : behaviour + " (" + desktop + ")";
}

std::string Line::shown_title() const
{
    return desktop == "bare" ? shown_name(behaviour) : shown_name(behaviour) + " (" + shown_name(desktop) + ")";
}

const Stop &Submission::stop() const
{
    // The order is the precedence: a refusal hides a stopped build, which hides a stopped look.
    const std::array<const Stop *, 3> stages = {&refused, &build.stop, &look.stop};
    const auto *const first =
        std::find_if(stages.begin(), stages.end(), [](const Stop *stage) { return stage->stopped(); });
    return first != stages.end() ? **first : look.stop;
}

std::string Submission::stop_reason() const
{
    return not_checked().empty() ? unusable() : format(_("not checked: %s"), not_checked().c_str());
}

double Grades::whole() const
{
    return std::accumulate(behaviours.begin(), behaviours.end(), 0.0,
                           [](double sum, const BehaviourGrade &b) { return sum + b.max_points; });
}

bool Submission::passed() const
{
    return checked() && !lines.empty() &&
           std::all_of(lines.begin(), lines.end(), [](const Line &l) { return l.costs_nothing(); });
}

bool Submission::troubled() const
{
    return std::any_of(lines.begin(), lines.end(), [](const Line &l) { return l.status == Status::CheckerError; });
}

} // namespace conform
