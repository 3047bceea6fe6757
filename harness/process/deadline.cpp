#include "deadline.hpp"

#include "posix.hpp"
#include "proc.hpp"

#include <atomic>
#include <sstream>

#include <dirent.h>
#include <unistd.h>

namespace harness {

static std::atomic<bool> held_back{false};

bool held_back_by_the_machine()
{
    return held_back;
}

// The run delay of every thread of the process and its descendants, in
// nanoseconds: the second field of each thread's schedstat.
static std::map<pid_t, unsigned long long> run_delays(pid_t root)
{
    std::map<pid_t, unsigned long long> delays;
    for (const pid_t pid : process_tree(root)) {
        const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
        DIR *dir = opendir(tasks.c_str());
        while (const dirent *entry = dir != nullptr ? readdir(dir) : nullptr) {
            if (entry->d_name[0] == '.')
                continue;
            std::istringstream schedstat(read_file(tasks + "/" + entry->d_name + "/schedstat"));
            unsigned long long on_cpu = 0;
            unsigned long long waiting = 0;
            if (schedstat >> on_cpu >> waiting)
                delays[static_cast<pid_t>(std::stol(entry->d_name))] = waiting;
        }
        if (dir != nullptr)
            closedir(dir);
    }
    return delays;
}

Deadline::Deadline(Clock::duration budget, pid_t root) : Deadline(budget, root, true) {}

Deadline::Deadline(Clock::duration budget, pid_t root, bool count_now)
    : root_(root > 0 ? root : getpid()), budget_(budget), start_(Clock::now()), due_(start_ + budget),
      counted_from_(start_), counting_(false)
{
    if (count_now)
        count_from_now();
}

Deadline Deadline::for_a_wait(Clock::duration budget)
{
    Deadline deadline(budget, 0, false);
    deadline.counted_from_ += std::min<Clock::duration>(budget / 10, std::chrono::milliseconds(50));
    return deadline;
}

void Deadline::count_from_now()
{
    delay_at_start_ = run_delays(root_);
    counting_ = true;
}

Clock::duration Deadline::delayed()
{
    if (!counting_)
        count_from_now();
    // The threads run side by side, so the one held back most is how far
    // the whole fell behind. A thread born since the start counts whole.
    unsigned long long most = 0;
    for (const auto &[tid, delay] : run_delays(root_)) {
        const auto before = delay_at_start_.find(tid);
        const bool same = before != delay_at_start_.end() && before->second <= delay; // not a reused id
        const unsigned long long since = same ? delay - before->second : delay;
        most = std::max(most, since);
    }
    return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(most));
}

Clock::duration Deadline::progress()
{
    const auto wall = Clock::now() - start_;
    return wall - std::min(wall, delayed());
}

bool Deadline::passed()
{
    const auto now = Clock::now();
    if (!counting_ && now >= counted_from_)
        count_from_now();
    if (passed_ || now < due_)
        return passed_;
    const auto last = start_ + budget_ * max_stretch;
    const auto delay = delayed();
    due_ = std::min(start_ + budget_ + delay, last);
    if (now < due_)
        return false;
    // Its budget of progress spent, a verdict holds; cut short by the wall
    // clock while it was held back for most of it, it tells of the machine.
    passed_ = true;
    starved_ = due_ == last && delay * 2 > now - start_;
    if (starved_)
        held_back = true;
    return true;
}

} // namespace harness
