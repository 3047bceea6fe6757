// The output folder of a run: made fresh, with a folder for each
// submission's page, pictures and records.
#pragma once

#include "submission.hpp"

#include <string>
#include <vector>

namespace conform {

// Earlier runs' pages and results are removed, so that nothing of them is
// mixed into this one's; a folder that conform did not make is refused.
void prepare_output(const std::string &out, const std::vector<Submission> &submissions);

} // namespace conform
