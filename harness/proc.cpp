/*
 * Reads /proc to tell whether a process is at rest, which descendants it has, whether a program is
 * running, and how many threads a user has. Each answer is a snapshot, since processes come and go
 * during the reading. What can't be opened or read mostly counts as absent. RestWatch alone keeps
 * something between calls: the last result of blocked_in_wait.
 */
#include "proc.hpp"

#include "posix.hpp"

#include <algorithm>
#include <climits>
#include <fstream>
#include <iterator>
#include <sstream>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace harness {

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
    // "running" doesn't parse as a number, so the read fails and gives nothing.
    if (!(syscall >> number) || std::find(std::begin(waits), std::end(waits), number) == std::end(waits))
        return std::nullopt;
    std::ifstream status(proc + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::stoul(line.substr(24));
    return std::nullopt;
}

std::vector<pid_t> process_tree(pid_t pid)
{
    std::vector<pid_t> tree = {pid};
    // The list grows while it is walked, so it goes by index: push_back may move the elements.
    for (size_t i = 0; i < tree.size(); ++i) {
        const std::string tasks = "/proc/" + std::to_string(tree[i]) + "/task";
        DIR *dir = opendir(tasks.c_str());
        while (const dirent *entry = dir != nullptr ? readdir(dir) : nullptr) {
            if (entry->d_name[0] == '.')
                continue;
            // The kernel lists a child under the thread that started it, so every thread's file is
            // read.
            std::ifstream children(tasks + "/" + entry->d_name + "/children");
            for (pid_t child = 0; children >> child;)
                if (std::find(tree.begin(), tree.end(), child) == tree.end())
                    tree.push_back(child);
        }
        if (dir != nullptr)
            closedir(dir);
    }
    return tree;
}

bool any_process_runs(const std::string &executable)
{
    DIR *proc = opendir("/proc");
    bool found = false;
    while (const dirent *entry = proc != nullptr ? readdir(proc) : nullptr) {
        char target[PATH_MAX] = {};
        const std::string link = std::string("/proc/") + entry->d_name + "/exe";
        // readlink adds no null; the zeroed buffer, filled to one short of its size, supplies it.
        const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        found = found || (n > 0 && executable == target);
    }
    if (proc != nullptr)
        closedir(proc);
    return found;
}

bool RestWatch::rests()
{
    const auto now = blocked_in_wait(pid_);
    // At rest means blocked at two calls in a row with the same count of switches, so it didn't
    // wake in between: 41 then 41 is rest, 41 then 42 isn't, and 42 is what the next call compares
    // with.
    const bool rests = now && blocked_ && *now == blocks_;
    blocked_ = now.has_value();
    blocks_ = now.value_or(0);
    return rests;
}

unsigned long tasks_of(uid_t uid)
{
    unsigned long count = 0;
    DIR *proc = opendir("/proc");
    while (const dirent *entry = proc != nullptr ? readdir(proc) : nullptr) {
        struct stat st {};
        const std::string dir = std::string("/proc/") + entry->d_name;
        // Names that don't start with a digit are no processes; "self" would count the caller
        // twice.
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
