// What make conform prints when it is done.
#pragma once

#include "submission.hpp"

#include <string>
#include <vector>

namespace conform {

// For one submission, a line per behaviour (and desktop) and where its page
// is; for a class, a line per submission and where the class page is.
// Last, the sandbox that ran the programs.
void print_report(const std::string &out, const std::vector<Submission> &submissions, const RunFacts &facts);

} // namespace conform
