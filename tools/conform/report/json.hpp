// The results of a whole class as one machine-readable file.
#pragma once

#include "report.hpp"

#include <cstdio>

namespace conform {

// results.json: every submission's behaviours, statuses and reasons;
// with each one's score by the rubric and the points of each behaviour; and
// why the run stopped, where it did.
void write_results(const Outcome &outcome, FILE *to);

} // namespace conform
