#include "check_runs.hpp"
#include "leftovers.hpp"

#include "child_process.hpp"
#include "deadline.hpp"
#include "posix.hpp"
#include "sandbox.hpp"
#include "sandbox_cgroup.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <sched.h>
#include <unistd.h>

using namespace harness;

namespace conform {

// The CPUs that one cgroup folder's quota gives, if it sets one: cgroup
// v2's cpu.max ("QUOTA PERIOD" or "max PERIOD"), or v1's cpu.cfs_quota_us
// over cpu.cfs_period_us (-1 for none).
static std::optional<double> quota_of(const std::string &dir, bool v2)
{
    // These starting values mean no quota, and stay so for "max". "150000 100000" gives 1.5 CPUs.
    double quota = -1, period = 0;
    if (v2) {
        std::istringstream max(read_file(dir + "/cpu.max"));
        std::string text;
        if (max >> text >> period && text != "max")
            quota = std::strtod(text.c_str(), nullptr);
    } else {
        quota = std::strtod(read_file(dir + "/cpu.cfs_quota_us").c_str(), nullptr);
        period = std::strtod(read_file(dir + "/cpu.cfs_period_us").c_str(), nullptr);
    }
    if (quota > 0 && period > 0)
        return quota / period;
    return std::nullopt;
}

// The CPUs that the cgroups' quotas give this process, at most: a
// container's `--cpus`. Each folder up to the root may bound it.
static std::optional<int> cpus_of_quota()
{
    std::optional<double> fewest;
    std::istringstream memberships(read_file("/proc/self/cgroup"));
    for (std::string line; std::getline(memberships, line);) {
        // "ID:CONTROLLERS:PATH"; v2's has no controllers.
        const auto first = line.find(':'), second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            continue;
        // The added commas let ",cpu," match a whole name only: "cpu,cpuacct" matches, "cpuset"
        // does not. The empty list of v2 becomes ",,".
        const std::string controllers = "," + line.substr(first + 1, second - first - 1) + ",";
        const bool v2 = controllers == ",,";
        if (!v2 && controllers.find(",cpu,") == std::string::npos)
            continue;
        const std::string mount = v2 ? "/sys/fs/cgroup" : "/sys/fs/cgroup/cpu";
        // For "/a/b" this looks in /a/b, /a and /, and ends at the root, which is its own parent.
        // The smallest quota on the way wins, since a parent's bounds its children too.
        for (std::filesystem::path at = line.substr(second + 1);; at = at.parent_path()) {
            if (const auto given = quota_of(mount + at.string(), v2))
                fewest = std::min(fewest.value_or(*given), *given);
            if (at == at.parent_path())
                break;
        }
    }
    if (!fewest)
        return std::nullopt;
    // Rounded up, so that a quota of 1.5 counts as 2 CPUs and one of 0.5 still as 1.
    return std::max(1, static_cast<int>(std::ceil(*fewest)));
}

int cpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // If the affinity cannot be read, 2 is assumed.
    const int allowed = sched_getaffinity(0, sizeof set, &set) == 0 ? std::max(1, CPU_COUNT(&set)) : 2;
    return std::min(allowed, cpus_of_quota().value_or(allowed));
}

// The tasks that the kernel has running right now, all users', over a
// tenth of a second: /proc/stat's procs_running, which this one is among.
static double running_tasks()
{
    constexpr int samples = 5;
    double sum = 0;
    for (int i = 0; i < samples; ++i) {
        std::istringstream stat(read_file("/proc/stat"));
        for (std::string word; stat >> word;)
            if (word == "procs_running") {
                double n = 0;
                stat >> n;
                sum += n - 1;
                break;
            }
        std::this_thread::sleep_for(20ms);
    }
    return sum / samples;
}

int free_cpus()
{
    const int all = cpus();
    const int busy = static_cast<int>(std::lround(running_tasks()));
    return std::clamp(all - busy, std::max(1, all / 2), all);
}

// /proc/meminfo's MemAvailable, in bytes: what can be had without swapping.
static std::optional<double> memory_available()
{
    std::istringstream info(read_file("/proc/meminfo"));
    for (std::string line; std::getline(info, line);)
        if (line.rfind("MemAvailable:", 0) == 0)
            return std::strtod(line.c_str() + std::strlen("MemAvailable:"), nullptr) * 1024;
    return std::nullopt;
}

int runs_that_fit_in_memory()
{
    const auto available = memory_available();
    return available ? std::max(1, static_cast<int>(*available / memory_of_a_run)) : 1 << 20;
}

bool runs_bound_their_own_tasks(bool sandboxed)
{
    // Without a sandbox the answer is known at once, and the probe is skipped.
    return !sandboxed || sandbox_bounds_tasks_and_memory();
}

void run_all(std::vector<Run> &runs, int parallel)
{
    struct Running {
        Run *run;
        std::unique_ptr<ChildProcess> process;
        Deadline deadline;
    };
    std::vector<Running> running;
    size_t next = 0;
    while (next < runs.size() || !running.empty()) {
        // One more only while the machine has the memory for it: else the
        // kernel's out-of-memory killer takes what runs.
        const auto room = [&] { return running.empty() || runs_that_fit_in_memory() > 1; };
        while (next < runs.size() && running.size() < static_cast<size_t>(parallel) && room()) {
            Run &run = runs[next++];
            auto process = std::make_unique<ChildProcess>(run.spawn);
            const pid_t pid = process->pid();
            remove_what_it_makes(pid);
            running.push_back({&run, std::move(process), Deadline(run.timeout, pid)});
        }
        const auto over = [](Running &r) { return !r.process->running() || r.deadline.passed(); };
        const bool waiting_for_room = next < runs.size() && running.size() < static_cast<size_t>(parallel);
        wait_until([&] { return std::any_of(running.begin(), running.end(), over) || (waiting_for_room && room()); },
                   24h);
        bool killed = false;
        for (auto it = running.begin(); it != running.end();) {
            if (!over(*it)) {
                ++it;
                continue;
            }
            std::optional<ExitStatus> status = it->process->poll();
            if (!status)
                it->process->kill(); // out of time
            killed = killed || !status || status->signaled;
            it->run->done(status, it->process->output(), !status && it->deadline.starved());
            it = running.erase(it);
        }
        // A check process killed at its deadline leaves to this one what
        // its program left (where no PID namespace or cgroup holds it),
        // and its sandbox's cgroups.
        end_orphans();
        if (killed)
            end_cgroups_of_the_dead();
    }
}

std::vector<std::string> list_checks(const std::string &checks_binary, const std::string &scratch_dir)
{
    const std::string listing = scratch_dir + "/checks.json";
    Spawn spawn;
    spawn.argv = {checks_binary, "--gtest_list_tests", "--gtest_output=json:" + listing};
    ChildProcess list(spawn);
    // A listing that takes over 30 seconds or exits with anything but 0 throws, with what the
    // binary printed as the reason.
    const auto status = list.wait_for_exit(30s);
    if (!status || !status->exited_with(0))
        throw std::runtime_error("cannot list the checks: " + list.output());
    std::ifstream in(listing);
    const auto json = nlohmann::json::parse(in);
    unlink(listing.c_str());
    std::vector<std::string> checks;
    // The names keep the order of the listing, which run_checks relies on to sort its results.
    for (const auto &suite : json.at("testsuites")) {
        const auto &tests = suite.at("testsuite");
        std::transform(tests.begin(), tests.end(), std::back_inserter(checks), [&](const nlohmann::json &test) {
            return suite.at("name").get<std::string>() + "." + test.at("name").get<std::string>();
        });
    }
    return checks;
}

} // namespace conform
