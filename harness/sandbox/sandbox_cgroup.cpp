#include "sandbox_cgroup.hpp"

#include "deadline.hpp"
#include "posix.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace harness {

namespace {

// Each cgroup is named for the process that made it: "PREFIX<pid>-<n>".
const std::string cgroup_prefix = "exercicio1-sandbox-";

bool exists(const std::string &path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

bool write_file(const std::string &path, const std::string &text)
{
    std::ofstream out(path);
    out << text;
    out.close(); // a cgroup refuses a value at the write, which close makes
    return !out.fail();
}

// The caller's own cgroup in a hierarchy, as /proc/self/cgroup names it:
// "" for cgroup v2's, or a v1 controller such as "pids".
std::string own_cgroup(const std::string &controller)
{
    // A v2 line such as "0::/user.slice" has nothing between its colons, so only the empty
    // controller matches it; a v1 line such as "4:cpu,pids:/job" yields "/job" for "pids".
    std::istringstream lines(read_file("/proc/self/cgroup"));
    for (std::string line; std::getline(lines, line);) {
        const auto first = line.find(':'), second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            continue;
        std::istringstream names(line.substr(first + 1, second - first - 1));
        for (std::string name; std::getline(names, name, ',');)
            if (name == controller)
                return line.substr(second + 1);
        if (controller.empty() && second == first + 1)
            return line.substr(second + 1);
    }
    return "/";
}

// A bound of cpu_limit CPUs, where the cpu controller can be had: on the
// cgroup v2 folder `dirs` holds, or on a v1 folder of its own, added to
// `dirs`. Where none can be set, the other bounds still hold.
void bound_cpu(const std::string &name, std::vector<std::string> &dirs)
{
    const std::string mount = "/sys/fs/cgroup";
    const std::string period = "100000", quota = std::to_string(cpu_limit * 100000);
    if (exists(mount + "/cgroup.controllers")) {
        if (read_file(mount + "/cgroup.controllers").find("cpu") != std::string::npos &&
            write_file(mount + own_cgroup("") + "/cgroup.subtree_control", "+cpu"))
            write_file(dirs.front() + "/cpu.max", quota + " " + period);
        return;
    }
    const std::string parent = mount + "/cpu" + own_cgroup("cpu");
    const std::string dir = parent + "/" + name;
    if (!exists(parent) || mkdir(dir.c_str(), 0755) != 0)
        return;
    if (write_file(dir + "/cpu.cfs_period_us", period) && write_file(dir + "/cpu.cfs_quota_us", quota))
        dirs.push_back(dir);
    else
        rmdir(dir.c_str());
}

std::vector<std::string> new_cgroups()
{
    static std::atomic<int> count{0};
    const std::string name = cgroup_prefix + std::to_string(getpid()) + "-" + std::to_string(++count);
    const std::string mount = "/sys/fs/cgroup";
    std::vector<std::string> dirs;
    bool bounded = true;
    const auto limit = [&](const std::string &file, const std::string &value) {
        bounded = bounded && write_file(file, value);
    };
    if (read_file(mount + "/cgroup.controllers").find("pids") != std::string::npos) {
        const std::string parent = mount + own_cgroup("");
        limit(parent + "/cgroup.subtree_control", "+pids +memory");
        const std::string dir = parent + "/" + name;
        if (!bounded || mkdir(dir.c_str(), 0755) != 0)
            return {};
        dirs.push_back(dir);
        limit(dir + "/pids.max", std::to_string(task_limit));
        limit(dir + "/memory.max", std::to_string(memory_limit));
        limit(dir + "/memory.swap.max", "0");
    } else {
        for (const char *controller : {"pids", "memory"}) {
            std::string dir = mount + "/" + controller;
            dir.append(own_cgroup(controller)).append("/").append(name);
            if (mkdir(dir.c_str(), 0755) != 0) {
                bounded = false;
                break;
            }
            dirs.push_back(dir);
        }
        if (bounded) {
            limit(dirs[0] + "/pids.max", std::to_string(task_limit));
            limit(dirs[1] + "/memory.limit_in_bytes", std::to_string(memory_limit));
            if (exists(dirs[1] + "/memory.memsw.limit_in_bytes"))
                limit(dirs[1] + "/memory.memsw.limit_in_bytes", std::to_string(memory_limit));
        }
    }
    if (!bounded) {
        for (const auto &dir : dirs)
            rmdir(dir.c_str());
        return {};
    }
    bound_cpu(name, dirs);
    return dirs;
}

// A folder that is already gone counts as removed, so it does not stay on the waiting list.
bool removed(const std::string &dir)
{
    return rmdir(dir.c_str()) == 0 || errno == ENOENT;
}

// The cgroups left to remove, and the removal at exit that waits for them.
struct Pending {
    std::mutex lock;
    std::vector<std::string> dirs;
    pid_t owner = getpid();
    ~Pending()
    {
        // Not in a child that this process forked, and that exits.
        if (getpid() != owner)
            return;
        for (const auto &dir : dirs)
            wait_until([&] { return removed(dir); }, std::chrono::seconds(10));
    }
};

Pending &pending()
{
    static Pending left;
    return left;
}

// The folders that the sandboxes' cgroups are made in.
std::vector<std::string> cgroup_parents()
{
    const std::string mount = "/sys/fs/cgroup";
    if (read_file(mount + "/cgroup.controllers").find("pids") != std::string::npos)
        return {mount + own_cgroup("")};
    return {mount + "/pids" + own_cgroup("pids"), mount + "/memory" + own_cgroup("memory"),
            mount + "/cpu" + own_cgroup("cpu")};
}

} // namespace

std::vector<std::string> make_cgroups()
{
    return new_cgroups();
}

bool bounds_cpu(const std::vector<std::string> &dirs)
{
    return std::any_of(dirs.begin(), dirs.end(), [](const std::string &dir) {
        const std::string v2 = read_file(dir + "/cpu.max"), v1 = read_file(dir + "/cpu.cfs_quota_us");
        return (!v2.empty() && v2.rfind("max", 0) != 0) || std::strtol(v1.c_str(), nullptr, 10) > 0;
    });
}

void kill_cgroups(const std::vector<std::string> &dirs)
{
    for (const auto &dir : dirs) {
        // One write kills the whole cgroup, and returns without waiting for the exits;
        // release_cgroups does that wait.
        if (exists(dir + "/cgroup.kill")) {
            write_file(dir + "/cgroup.kill", "1");
            continue;
        }
        wait_until(
            [&] {
                std::istringstream procs(read_file(dir + "/cgroup.procs"));
                bool any = false;
                // `any` is set only after a pid was read and signalled, so an empty list ends the
                // wait. Reading again catches children forked between the read and the kill.
                for (pid_t pid = 0; procs >> pid; any = true)
                    ::kill(pid, SIGKILL);
                return !any;
            },
            std::chrono::seconds(2));
    }
}

void release_cgroups(const std::vector<std::string> &dirs)
{
    // Older leftovers get one try each, the new folders up to two seconds each; the lock is held
    // throughout, so another thread's release waits.
    Pending &left = pending();
    const std::lock_guard<std::mutex> hold(left.lock);
    std::vector<std::string> still;
    std::copy_if(left.dirs.begin(), left.dirs.end(), std::back_inserter(still),
                 [](const std::string &dir) { return !removed(dir); });
    std::copy_if(dirs.begin(), dirs.end(), std::back_inserter(still), [](const std::string &dir) {
        return !wait_until([&] { return removed(dir); }, std::chrono::seconds(2));
    });
    left.dirs = still;
}

void end_cgroups_of_the_dead()
{
    std::vector<std::string> dead;
    for (const auto &parent : cgroup_parents()) {
        std::error_code error;
        // (By increments that cannot throw: cgroups go while a run ends.)
        for (std::filesystem::directory_iterator it(parent, error), end; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            if (name.rfind(cgroup_prefix, 0) != 0)
                continue;
            // The number ends at the dash: "4242-3" after the prefix gives 4242. Only ESRCH proves
            // the maker gone, as EPERM means that it lives under another user.
            const auto maker = static_cast<pid_t>(std::strtol(name.c_str() + cgroup_prefix.size(), nullptr, 10));
            if (maker > 0 && ::kill(maker, 0) != 0 && errno == ESRCH)
                dead.push_back(it->path().string());
        }
    }
    kill_cgroups(dead);
    release_cgroups(dead);
}

} // namespace harness
