// The pages a person reads: one for each submission, with a table of
// behaviour against desktop, the pictures and every check that did not pass;
// and one for the class, a row for each submission and a column for each
// behaviour, as piglit's summary sets result sets side by side.
#pragma once

#include "report.hpp"

#include <cstdio>
#include <string>

namespace conform {

// OUT/NAME/index.html.
void write_submission_page(const std::string &out, const Submission &submission, const RunFacts &facts);

// OUT/index.html: a column per behaviour, its desktops folded into the cell;
// and why the run stopped, where it did.
void write_class_page(const Outcome &outcome, FILE *to);

} // namespace conform
