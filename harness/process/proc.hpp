// What /proc tells of processes: whether one rests, its children and
// descendants, its name, state, memory and CPU time, who runs a program,
// how many tasks a user has.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace harness {

// While the main thread of process `pid` is blocked waiting for input (poll,
// select or read), how many times that thread has blocked so far; otherwise
// nothing. Two equal readings a moment apart mean it has handled all its
// input: a thread that input wakes reads as running until it blocks again.
std::optional<unsigned long> blocked_in_wait(pid_t pid);

// The children of the process's main thread, as /proc tells them now.
std::vector<pid_t> children_of(pid_t pid);
// Its name (comm), or "" once it is gone.
std::string command_of(pid_t pid);
// Its state letter ('R', 'S', 'T' when stopped, 'Z' a zombie...), or 0
// once it is gone.
char state_of(pid_t pid);
// Resident memory in bytes, or -1 once it is gone.
long resident_bytes_of(pid_t pid);
// Its data (VmData: the heap and private mappings), touched or not, in
// bytes, or -1 once it is gone: what a block lost each frame makes grow.
long data_bytes_of(pid_t pid);
// CPU time in seconds, summed over its threads, or -1 once it is gone.
double cpu_seconds_of(pid_t pid);

// The process and all its descendants, as /proc tells them now.
std::vector<pid_t> process_tree(pid_t pid);
// Whether `pid` is `ancestor` or one of its descendants: its parents, in
// turn, up to `ancestor`. A few reads, where the whole tree may take
// thousands (a program that forked 2000 times).
bool descends_from(pid_t pid, pid_t ancestor);

// Whether any process of this machine runs `executable` (its /proc/PID/exe),
// for a test that nothing was left behind.
bool any_process_runs(const std::string &executable);

// Looks at processes, a look at a time, until they all rest at once: each
// blocked waiting for input, with no wake-up since the look before. A
// program blocked in a round trip waits for its X server, which does not
// rest until it has answered: watching both, a rest means that nothing is
// left between them. Pids of 0 or less are left out.
class RestWatch {
public:
    explicit RestWatch(const std::vector<pid_t> &pids);
    explicit RestWatch(pid_t pid) : RestWatch(std::vector<pid_t>{pid}) {}
    bool rests();

private:
    struct Seen {
        pid_t pid;
        bool blocked = false;     // at the look before
        unsigned long blocks = 0; // how many times it had blocked then
    };
    std::vector<Seen> seen_;
};

// Makes this process the one that the orphans of its descendants go to: a
// daemon that a program left, where no PID namespace or cgroup holds its
// sandbox. Not inherited by a fork.
void adopt_orphans();
// Ends every child of this process that is still there, and reaps it: at
// the end of main, once all that it started on purpose has ended.
void end_children();
// The same, of the children that `to_end` picks, and of theirs that they
// leave to this process as they die.
void end_children_such(const std::function<bool(pid_t)> &to_end);

// How many tasks (threads) the user has: what RLIMIT_NPROC counts.
unsigned long tasks_of(uid_t uid);

} // namespace harness
