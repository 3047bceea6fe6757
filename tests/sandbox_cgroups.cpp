#include "sandbox_cgroups.hpp"

#include <set>

namespace fs = std::filesystem;

// A range-for over a recursive_directory_iterator throws, or with an
// error_code ends the whole walk, when a cgroup goes between its listing and
// its opening, and cgroups go all the time while a run ends: so one level at
// a time, skipping what went.
static void walk(const fs::path &dir, std::set<std::string> &seen, std::vector<SandboxCgroup> &found)
{
    std::error_code error;
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
        std::error_code gone;
        if (!it->is_directory(gone) || it->is_symlink(gone) || !seen.insert(it->path().string()).second)
            continue;
        if (it->path().filename().string().rfind("exercicio1-sandbox-", 0) == 0) {
            const auto made = fs::last_write_time(it->path(), gone);
            found.push_back({it->path().string(), gone ? fs::file_time_type::min() : made});
        }
        walk(it->path(), seen, found);
    }
}

std::vector<SandboxCgroup> sandbox_cgroups()
{
    std::set<std::string> seen;
    std::vector<SandboxCgroup> found;
    for (const char *hierarchy :
         {"/sys/fs/cgroup", "/sys/fs/cgroup/pids", "/sys/fs/cgroup/memory", "/sys/fs/cgroup/cpu"})
        walk(hierarchy, seen, found);
    return found;
}
