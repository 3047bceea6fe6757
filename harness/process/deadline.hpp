// Waiting for a condition with a deadline, never for a fixed time; and a
// deadline that a busy machine cannot make a program miss.
#pragma once

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

#include <sys/types.h>

namespace harness {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A time budget that counts the progress of a process and its descendants
// (the checks' program, X server, window manager, valgrind), not the wall
// clock: time that one of their threads spent ready to run but waiting for a
// CPU (its run delay, /proc's schedstat) does not count. So on a loaded
// machine the deadline moves out; a program that sleeps or blocks is not
// held back, and its deadline comes when its budget says. The wall clock
// still ends it at `max_stretch` times the budget.
class Deadline {
public:
    static constexpr int max_stretch = 10;

    explicit Deadline(Clock::duration budget, pid_t root = 0); // 0: this process
    // One for a wait, which mostly ends at once: it first reads /proc a
    // moment after its start (a tenth of the budget, at most 50 ms), so
    // that one that ends before reads nothing. What the threads waited
    // before then does not move it out.
    static Deadline for_a_wait(Clock::duration budget);
    // Whether the budget is spent. Reads /proc only when the wall clock has
    // reached the deadline as it stands, so it costs nothing before that.
    bool passed();
    // The progress made since the start: the wall clock's time, less the
    // most that a thread waited for a CPU. Reads /proc.
    Clock::duration progress();
    // Whether the wall clock ended it, before its budget of progress was
    // spent, held back for over half the time: its verdict then tells of
    // the machine, not of the program.
    bool starved() const { return starved_; }

private:
    Deadline(Clock::duration budget, pid_t root, bool count_now);
    Clock::duration delayed(); // the most any one thread waited for a CPU since the start
    void count_from_now();

    pid_t root_;
    Clock::duration budget_;
    Clock::time_point start_;
    Clock::time_point due_;
    Clock::time_point counted_from_;                     // when delay_at_start_ is read, if not at once
    std::map<pid_t, unsigned long long> delay_at_start_; // by thread
    bool counting_;                                      // whether delay_at_start_ was read
    bool passed_ = false;
    bool starved_ = false;
};

// Whether a deadline of this process has passed held back by a busy
// machine (Deadline::starved) since the process started: a check that
// did not pass then could not be judged.
bool held_back_by_the_machine();

// Polls `condition` until it holds or `timeout` has passed by a Deadline;
// returns whether it held. For its first second it looks every 5 ms, so a
// wait ends close to the moment the condition becomes true; then every
// 50 ms, so that a long wait costs little CPU.
template <typename Condition> bool wait_until(Condition condition, Clock::duration timeout)
{
    Deadline deadline = Deadline::for_a_wait(timeout);
    const auto start = Clock::now();
    for (;;) {
        if (condition())
            return true;
        if (deadline.passed())
            return false;
        std::this_thread::sleep_for(Clock::now() - start < std::chrono::seconds(1) ? std::chrono::milliseconds(5)
                                                                                   : std::chrono::milliseconds(50));
    }
}

} // namespace harness
