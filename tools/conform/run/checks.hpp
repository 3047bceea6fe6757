// Every check of the suite on every submission that can still be checked,
// as many at once as there are cores: each submission's results.
#pragma once

#include "submission.hpp"

#include <functional>
#include <string>
#include <vector>

namespace conform {

// Its reports and pictures go under OUT/NAME. `sandboxed`: the checks run
// the programs in make conform's sandbox; `bound`: each run's tasks are
// bounded on their own (runs_bound_their_own_tasks). Submission by
// submission, so that the first are done first: `done` is given each once
// all its results are in, in the order the suite lists its checks.
void run_checks(const std::string &out, std::vector<Submission> &submissions, bool sandboxed, bool bound,
                const std::function<void(Submission &)> &done);

} // namespace conform
