// From checks to behaviours: a line for each behaviour on each desktop, with
// the worst status of its checks.
#pragma once

#include "submission.hpp"

#include <string>
#include <vector>

namespace conform {

// The behaviours that every report has a line for, in the order they are
// shown; a check must declare one of them.
extern const std::vector<std::string> behaviours;
// The desktops, in the order they are shown.
extern const std::vector<std::string> desktops;

// Fills in the submission's lines from its results.
void summarize(Submission &submission);

// A line's reason as a person reads it: where the exercise kept it from
// being checked, with that said, for it costs nothing.
std::string shown_reason(const Line &line);

// What is wrong with the checks themselves: a check that ran to its end and
// declares no known behaviour, or, where every check ran to its end, a
// behaviour that none judged. Empty when nothing is: a check that died is
// the machine's trouble, said on its own line, and the class goes on.
std::string checker_errors(const Submission &submission);

// "N passed, N failed" (and ", N not checked", ", N not checked for this
// exercise", ", N checker errors" when there are any), counted in lines;
// TIMEOUT and CRASH count as failed.
std::string counts(const Submission &submission);

} // namespace conform
