#include "sandbox_reaped.hpp"

#include "proc.hpp"
#include "sandbox_cgroup.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace harness {

constexpr unsigned long shared_task_headroom = 4096; // without a cgroup

ReapedSandbox::~ReapedSandbox()
{
    for (const int fd : pass_)
        if (fd >= 0)
            close(fd);
    kill_cgroups(cgroups_);
    release_cgroups(cgroups_);
}

int ReapedSandbox::open_status_pipe()
{
    int status[2];
    if (pipe2(status, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    status_read_.reset(status[0]);
    return status[1];
}

void ReapedSandbox::read_status(int timeout_ms)
{
    const auto told = [this](const std::string &t) {
        const std::string all = status_text_ + t;
        return std::count(all.begin(), all.end(), '\n') > 1;
    };
    status_text_ += read_until(status_read_.get(), timeout_ms, told);
}

bool ReapedSandbox::told_end() const
{
    return std::count(status_text_.begin(), status_text_.end(), '\n') > 1;
}

std::optional<int> ReapedSandbox::program_status()
{
    read_status(100);
    if (!program_started() || !told_end())
        return std::nullopt;
    return std::stoi(status_text_.substr(status_text_.find('\n') + 1));
}

std::string ReapedSandbox::never_started(const std::string &said) const
{
    return said.empty() ? "the sandbox ended before it started the program" : said;
}

void ReapedSandbox::kill_all()
{
    kill_cgroups(cgroups_);
}

void ReapedSandbox::bound(LaunchPlan &plan)
{
    cgroups_ = make_cgroups();
    std::transform(cgroups_.begin(), cgroups_.end(), std::back_inserter(plan.cgroup_procs),
                   [](const std::string &dir) { return dir + "/cgroup.procs"; });
    if (cgroups_.empty()) {
        plan.data = static_cast<rlim_t>(memory_limit);
        // The count is the user's, shared with every other check that runs
        // at the same time, so the headroom is wide: enough to keep a fork
        // bomb from filling the system, not a bound of one sandbox's own.
        plan.processes = tasks_of(getuid()) + shared_task_headroom;
    }
}

} // namespace harness
