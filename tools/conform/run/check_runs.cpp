#include "check_runs.hpp"

#include "deadline.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include <sched.h>
#include <unistd.h>

using namespace harness;

namespace conform {

int cpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? std::max(1, CPU_COUNT(&set)) : 2;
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
        while (next < runs.size() && running.size() < static_cast<size_t>(parallel)) {
            Run &run = runs[next++];
            auto process = std::make_unique<ChildProcess>(run.spawn);
            const pid_t pid = process->pid();
            running.push_back({&run, std::move(process), Deadline(run.timeout, pid)});
        }
        const auto over = [](Running &r) { return !r.process->running() || r.deadline.passed(); };
        wait_until([&] { return std::any_of(running.begin(), running.end(), over); }, 24h);
        for (auto it = running.begin(); it != running.end();) {
            if (!over(*it)) {
                ++it;
                continue;
            }
            std::optional<ExitStatus> status = it->process->poll();
            if (!status)
                it->process->kill(); // out of time
            it->run->done(status, it->process->output(), !status && it->deadline.starved());
            it = running.erase(it);
        }
    }
}

std::vector<std::string> list_checks(const std::string &checks_binary, const std::string &scratch_dir)
{
    const std::string listing = scratch_dir + "/checks.json";
    Spawn spawn;
    spawn.argv = {checks_binary, "--gtest_list_tests", "--gtest_output=json:" + listing};
    ChildProcess list(spawn);
    const auto status = list.wait_for_exit(30s);
    if (!status || !status->exited_with(0))
        throw std::runtime_error("cannot list the checks: " + list.output());
    std::ifstream in(listing);
    const auto json = nlohmann::json::parse(in);
    unlink(listing.c_str());
    std::vector<std::string> checks;
    for (const auto &suite : json.at("testsuites")) {
        const auto &tests = suite.at("testsuite");
        std::transform(tests.begin(), tests.end(), std::back_inserter(checks), [&](const nlohmann::json &test) {
            return suite.at("name").get<std::string>() + "." + test.at("name").get<std::string>();
        });
    }
    return checks;
}

} // namespace conform
