// How far a class's checks have come, told as they end and, between, at
// least every so often.
#pragma once

#include "deadline.hpp"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>

namespace conform {

// The seconds left, from the pace at which submissions have been done since
// the first: a class's checks run submission by submission, many at once,
// so the first is done late, and the rest at a steady pace. None until two
// are done, or once all are.
std::optional<double> seconds_left(size_t done, size_t submissions, double first_done_at, double now);

// How far the class has come: "12 of 100 checked (1200 of 10100 checks),
// about 2 min left". On a terminal one line, written over as each check
// ends and at least every 10 s; on a pipe, a line each time one more
// submission is done, and at least every 30 s.
class Progress {
public:
    Progress(size_t submissions, size_t checks, harness::Clock::time_point start);
    // The same, told to `to` at least every `every`, as on a terminal or not.
    Progress(size_t submissions, size_t checks, harness::Clock::time_point start, FILE *to, bool terminal,
             harness::Clock::duration every);
    ~Progress();
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;
    // One more check done, and whether its submission is done with it.
    void check_done(bool submission_done);

private:
    void tell(); // with the lock held
    void tick();

    size_t submissions_, checks_, submissions_done_ = 0, checks_done_ = 0;
    harness::Clock::time_point start_, first_done_{}, told_at_;
    FILE *to_;
    bool terminal_;
    harness::Clock::duration every_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool ending_ = false;
    std::thread ticker_;
};

} // namespace conform
