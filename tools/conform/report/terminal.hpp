// What make conform prints when it is done.
#pragma once

#include "report.hpp"

#include <cstdio>

namespace conform {

// For one submission, a line per behaviour (and desktop) and where its page
// is; for a class, a line per submission and where the class page is.
// Last, the sandbox that ran the programs.
void write_lines(const Outcome &outcome, FILE *to);

} // namespace conform
