// How far a class's checks have come, told as they end.
#pragma once

#include "deadline.hpp"

#include <cstddef>

namespace conform {

// How far the class has come: "12 of 100 checked, about 2 min left". On a
// terminal one line, written over as each check ends; on a pipe, a line
// each time one more submission is done. The time left is the time so far
// spread over the checks done.
class Progress {
public:
    Progress(size_t submissions, size_t checks, harness::Clock::time_point start);
    // One more check done, and whether its submission is done with it.
    void check_done(bool submission_done);

private:
    size_t submissions_, checks_, submissions_done_ = 0, checks_done_ = 0;
    harness::Clock::time_point start_;
    bool terminal_;
};

} // namespace conform
