// Moodle VPL's evaluation lines: a "Comment :=>>" line for each line of a
// behaviour that did not pass, with its reason, and "Grade :=>> N" last,
// scaled from the rubric's score to VPL_GRADEMIN..VPL_GRADEMAX where VPL
// sets them.
#pragma once

#include "report.hpp"

#include <cstdio>

namespace conform {

// Of the one submission; where the run stopped, only a comment that says why.
void write_vpl(const Outcome &outcome, FILE *grade_stream);

} // namespace conform
