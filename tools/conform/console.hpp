// Where conform speaks: the chosen report goes to the standard output, and
// so does what it says on the way, unless a machine reads the report there
// (VPL, JSON): then that goes to stderr. Nothing else writes to either.
#pragma once

#include <cstdio>

namespace conform {

// Once, before the stages: whether the standard output holds only the report.
void keep_stdout_for_the_report(bool only_the_report);

FILE *report_stream();   // stdout
FILE *progress_stream(); // stdout, or stderr where stdout is the report's alone

} // namespace conform
