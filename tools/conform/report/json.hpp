// The results of a whole class as one machine-readable file.
#pragma once

#include "submission.hpp"

#include <string>
#include <vector>

namespace conform {

// results.json: every submission's behaviours, statuses and reasons;
// with each one's score by the rubric and the points of each behaviour.
void write_results(const std::string &path, const std::vector<Submission> &submissions, const RunFacts &facts);

} // namespace conform
