#include "submission.hpp"

#include <algorithm>

namespace conform {

const char *label(Status status)
{
    switch (status) {
    case Status::Pass:
        return "PASS";
    case Status::NotChecked:
        return "NOT CHECKED";
    case Status::Fail:
        return "FAIL";
    case Status::Timeout:
        return "TIMEOUT";
    case Status::Crash:
        return "CRASH";
    case Status::CheckerError:
        return "CHECKER ERROR";
    }
    return "?";
}

std::string Line::title() const
{
    return desktop == "bare" ? behaviour : behaviour + " (" + desktop + ")";
}

bool Submission::passed() const
{
    return checked() && !lines.empty() &&
           std::all_of(lines.begin(), lines.end(), [](const Line &l) { return l.status == Status::Pass; });
}

bool Submission::troubled() const
{
    return std::any_of(lines.begin(), lines.end(), [](const Line &l) { return l.status == Status::CheckerError; });
}

} // namespace conform
