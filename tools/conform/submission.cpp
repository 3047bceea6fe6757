#include "submission.hpp"

#include "language.hpp"

#include <algorithm>
#include <array>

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
    const std::array<const Stop *, 3> stages = {&refused, &build.stop, &look.stop};
    const auto *const first =
        std::find_if(stages.begin(), stages.end(), [](const Stop *stage) { return stage->stopped(); });
    return first != stages.end() ? **first : look.stop;
}

std::string Submission::stop_reason() const
{
    return not_checked().empty() ? unusable() : format(_("not checked: %s"), not_checked().c_str());
}

bool Submission::passed() const
{
    // What only the exercise kept from being checked is no fault of its.
    return checked() && !lines.empty() && std::all_of(lines.begin(), lines.end(), [](const Line &l) {
               return l.status == Status::Pass || (l.status == Status::NotChecked && l.exercise_gap);
           });
}

bool Submission::troubled() const
{
    return std::any_of(lines.begin(), lines.end(), [](const Line &l) { return l.status == Status::CheckerError; });
}

} // namespace conform
