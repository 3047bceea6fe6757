/*
 * Reads the state of processes from /proc, and ends children of this process. Nothing is cached:
 * each query opens its files anew, and as a process may end between two reads, one that is gone
 * mostly shows as an empty, zero or negative answer. RestWatch compares successive readings of
 * blocked_in_wait. end_children_such waits through wait_until, whose Deadline in turn walks
 * process_tree to measure how long threads waited for a CPU.
 */
#include "proc.hpp"

#include "deadline.hpp"
#include "posix.hpp"

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <dirent.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace harness {

// Gives the main thread's count of voluntary context switches while it is blocked in one of these
// calls, or nothing. The count rises whenever the thread gives up the CPU to wait, so two equal
// readings mean that it did not wake and block again in between.
std::optional<unsigned long> blocked_in_wait(pid_t pid)
{
    // The system call the thread is blocked in comes first, by number; a
    // thread that is running says "running". Wine's programs wait for their
    // messages in a read of the wine server's pipe.
    static const long waits[] = {SYS_poll,       SYS_select,      SYS_pselect6, SYS_ppoll,
                                 SYS_epoll_wait, SYS_epoll_pwait, SYS_read};
    const std::string proc = "/proc/" + std::to_string(pid);
    std::ifstream syscall(proc + "/syscall");
    long number = -1;
    // The word "running" is no number, so the extraction fails and ends it here.
    if (!(syscall >> number) || std::find(std::begin(waits), std::end(waits), number) == std::end(waits))
        return std::nullopt;
    std::ifstream status(proc + "/status");
    std::string line;
    // The name must stand at the start of the line, or "nonvoluntary_ctxt_switches:" would match
    // too.
    while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::stoul(line.substr(24));
    return std::nullopt;
}

static std::string proc_of(pid_t pid)
{
    return "/proc/" + std::to_string(pid);
}

// Reads the main thread's list alone; process_tree asks every thread.
std::vector<pid_t> children_of(pid_t pid)
{
    std::istringstream list(read_file(proc_of(pid) + "/task/" + std::to_string(pid) + "/children"));
    std::vector<pid_t> children;
    for (pid_t child = 0; list >> child;)
        children.push_back(child);
    return children;
}

void adopt_orphans()
{
    // A descendant whose parent dies now becomes a child of this process, unless a nearer
    // subreaper takes it, and so can be found and reaped here.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
}

static std::vector<pid_t> children_of_this_process()
{
    std::vector<pid_t> all;
    // The kernel lists children by thread, so the lists of all threads are joined.
    for (const auto &task : std::filesystem::directory_iterator(
             "/proc/self/task", std::filesystem::directory_options::skip_permission_denied)) {
        std::istringstream list(read_file(task.path().string() + "/children"));
        for (pid_t child = 0; list >> child;)
            all.push_back(child);
    }
    return all;
}

void end_children_such(const std::function<bool(pid_t)> &to_end)
{
    // A child that forks as it dies leaves its own to this process.
    wait_until(
        [&] {
            auto left = children_of_this_process();
            // What the filter spares is neither killed nor reaped: end_orphans spares what a
            // ChildProcess started, whose status its owner still has to collect.
            left.erase(std::remove_if(left.begin(), left.end(), [&](pid_t pid) { return !to_end(pid); }), left.end());
            for (const pid_t pid : left) {
                kill(pid, SIGKILL);
                // Without reaping, the dead child would stay listed as a zombie, and no round
                // would come up empty.
                waitpid(pid, nullptr, 0);
            }
            // This tells what the round found before it killed, so success takes one more look
            // that finds nothing.
            return left.empty();
        },
        std::chrono::seconds(2));
}

void end_children()
{
    // Takes the children of a live ChildProcess too, whose exit status is then lost to it.
    end_children_such([](pid_t) { return true; });
}

std::string command_of(pid_t pid)
{
    std::string name = read_file(proc_of(pid) + "/comm");
    if (!name.empty() && name.back() == '\n')
        name.pop_back();
    return name;
}

// Its /proc/PID/stat after the name: "STATE PPID ...", or "" once it is
// gone. ("PID (NAME) STATE ...": the name may hold spaces and parentheses.)
static std::string stat_after_name(pid_t pid)
{
    const std::string stat = read_file(proc_of(pid) + "/stat");
    // The last parenthesis ends the name: "42 (a) b) S 7 ..." gives "S 7 ...".
    const auto end_of_name = stat.rfind(')');
    return end_of_name != std::string::npos && end_of_name + 2 < stat.size() ? stat.substr(end_of_name + 2) : "";
}

// Its parent, or 0 once it is gone.
static pid_t parent_of(pid_t pid)
{
    const std::string fields = stat_after_name(pid);
    // Skips the state letter and the space: "S 7 ..." gives 7.
    return fields.size() > 2 ? static_cast<pid_t>(std::strtol(fields.c_str() + 2, nullptr, 10)) : 0;
}

char state_of(pid_t pid)
{
    const std::string fields = stat_after_name(pid);
    return fields.empty() ? '\0' : fields[0];
}

static long status_bytes(pid_t pid, const std::string &field)
{
    std::istringstream status(read_file(proc_of(pid) + "/status"));
    // The file counts in kB: "VmRSS: 2048 kB" gives 2097152 bytes. A zombie has no such line, and
    // gives -1.
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(field.size())) * 1024;
    return -1;
}

long resident_bytes_of(pid_t pid)
{
    return status_bytes(pid, "VmRSS:");
}

long data_bytes_of(pid_t pid)
{
    return status_bytes(pid, "VmData:");
}

double cpu_seconds_of(pid_t pid)
{
    // The first field of each thread's schedstat is its time on a CPU in
    // nanoseconds: finer than /proc/PID/stat's clock ticks, and it counts
    // the driver's rendering threads too.
    const std::string tasks = proc_of(pid) + "/task";
    DIR *dir = opendir(tasks.c_str());
    // Keeps a process that is gone apart from one that has used no CPU time, which gives 0.
    if (dir == nullptr)
        return -1;
    unsigned long long total = 0;
    while (const dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream schedstat(tasks + "/" + entry->d_name + "/schedstat");
        unsigned long long nanoseconds = 0;
        if (schedstat >> nanoseconds)
            total += nanoseconds;
    }
    closedir(dir);
    return static_cast<double>(total) / 1e9;
}

std::vector<pid_t> process_tree(pid_t pid)
{
    std::vector<pid_t> tree = {pid};
    // The list grows as it is walked, so children of children are reached too. If 10 started 11
    // and 12, and 11 started 13, the result is 10, 11, 12, 13.
    for (size_t i = 0; i < tree.size(); ++i) {
        const std::string tasks = "/proc/" + std::to_string(tree[i]) + "/task";
        DIR *dir = opendir(tasks.c_str());
        while (const dirent *entry = dir != nullptr ? readdir(dir) : nullptr) {
            if (entry->d_name[0] == '.')
                continue;
            std::ifstream children(tasks + "/" + entry->d_name + "/children");
            // A process that changes parent during the walk can be listed twice; it is kept once.
            for (pid_t child = 0; children >> child;)
                if (std::find(tree.begin(), tree.end(), child) == tree.end())
                    tree.push_back(child);
        }
        if (dir != nullptr)
            closedir(dir);
    }
    return tree;
}

bool descends_from(pid_t pid, pid_t ancestor)
{
    // A chain of parents is short; the bound is against a loop, which
    // reused numbers could make.
    for (int depth = 0; pid > 1 && depth < 256; ++depth, pid = parent_of(pid))
        if (pid == ancestor)
            return true;
    // The loop leaves 1 uncompared, so an ancestor of 1 is matched here. A process counts as
    // descending from itself.
    return pid == ancestor;
}

bool any_process_runs(const std::string &executable)
{
    DIR *proc = opendir("/proc");
    bool found = false;
    while (const dirent *entry = proc != nullptr ? readdir(proc) : nullptr) {
        char target[PATH_MAX] = {};
        const std::string link = std::string("/proc/") + entry->d_name + "/exe";
        // readlink adds no null: the zeroed buffer, with its last byte held back, supplies it.
        // Entries that are no process, or whose link may not be read, give -1 and do not match.
        const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        found = found || (n > 0 && executable == target);
    }
    if (proc != nullptr)
        closedir(proc);
    return found;
}

RestWatch::RestWatch(const std::vector<pid_t> &pids)
{
    // With no valid ID left, rests() is false.
    for (const pid_t pid : pids)
        if (pid > 0)
            seen_.push_back({pid});
}

bool RestWatch::rests()
{
    bool all = !seen_.empty();
    for (Seen &seen : seen_) {
        const auto now = blocked_in_wait(seen.pid);
        // Compared before the new reading replaces the old: 7 then 7 is rest, 7 then 8 is not. The
        // loop goes on after a failure, so that every process has a fresh reading for the next
        // call.
        all = all && now && seen.blocked && *now == seen.blocks;
        seen.blocked = now.has_value();
        seen.blocks = now.value_or(0);
    }
    return all;
}

unsigned long tasks_of(uid_t uid)
{
    unsigned long count = 0;
    DIR *proc = opendir("/proc");
    while (const dirent *entry = proc != nullptr ? readdir(proc) : nullptr) {
        struct stat st {};
        const std::string dir = std::string("/proc/") + entry->d_name;
        // Process folders start with a digit from 1 to 9, and belong to the process's user. One
        // that ended since readdir fails in stat.
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9' || stat(dir.c_str(), &st) != 0 || st.st_uid != uid)
            continue;
        std::istringstream status(read_file(dir + "/status"));
        for (std::string line; std::getline(status, line);)
            if (line.rfind("Threads:", 0) == 0)
                count += std::stoul(line.substr(8));
    }
    if (proc != nullptr)
        closedir(proc);
    return count;
}

} // namespace harness
