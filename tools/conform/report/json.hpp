// The results of a whole class as one machine-readable file.
#pragma once

#include "submission.hpp"

#include <string>
#include <vector>

namespace conform {

// results.json: every submission's behaviours, statuses and reasons;
// `bounds`, what bounded the sandbox.
void write_results(const std::string &path, const std::vector<Submission> &submissions, bool sandboxed,
                   const std::string &bounds);

} // namespace conform
