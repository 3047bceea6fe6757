// The sandboxes' cgroups on this machine, as a test sees them from outside.

#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct SandboxCgroup {
    std::string path;
    std::filesystem::file_time_type made; // its folder's time, min() once gone
};

// Every cgroup named for a sandbox in any hierarchy, found by a walk that
// goes on past the cgroups removed while it walks.
std::vector<SandboxCgroup> sandbox_cgroups();
