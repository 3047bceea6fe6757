// Moodle VPL's evaluation lines: a "Comment :=>>" line for each line of a
// behaviour that did not pass, with its reason, and "Grade :=>> N" last,
// scaled from the rubric's score to VPL_GRADEMIN..VPL_GRADEMAX where VPL
// sets them.
#pragma once

#include "submission.hpp"

namespace conform {

// From here on, what conform says on the way goes to stderr, and only the
// grade's lines reach the standard output, which VPL reads.
void keep_stdout_for_the_grade();

void print_vpl(const Submission &submission);

} // namespace conform
