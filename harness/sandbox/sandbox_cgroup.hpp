// The cgroups that bound one sandbox's tasks and memory, under the caller's
// own cgroup: cgroup v2 where it is mounted with both controllers, else v1's
// pids and memory hierarchies; and its CPU time, where the cpu controller is.
#pragma once

#include <string>
#include <vector>

namespace harness {

// The bounds that a cgroup sets, and that limits stand in for without one.
inline constexpr long task_limit = 256;
inline constexpr long long memory_limit = 1LL << 30; // valgrind needs about 320 MiB
// The CPUs' time that one sandbox may use at once, where the cpu
// controller can be had: a program that spins on 200 threads slows the
// machine's other runs no more than two that spin on one each.
inline constexpr long cpu_limit = 2;

// The folders of a new sandbox's cgroups, its limits set; empty where none
// can be made, or where a limit cannot be set (an ordinary user, say).
std::vector<std::string> make_cgroups();

// Whether they bound CPU time too (cpu_limit).
bool bounds_cpu(const std::vector<std::string> &dirs);

// Kills every process in them.
void kill_cgroups(const std::vector<std::string> &dirs);

// Removes them once their processes are gone. One whose killed processes
// linger (a zombie that is reaped late) is removed later: at the next call,
// or when this process exits.
void release_cgroups(const std::vector<std::string> &dirs);

// Kills and removes the sandboxes' cgroups whose maker has gone without
// removing them: a process killed at its deadline, or with its checker.
// (Each is named for its maker, so another run's are left alone.)
void end_cgroups_of_the_dead();

} // namespace harness
