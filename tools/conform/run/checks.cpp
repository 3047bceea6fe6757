#include "checks.hpp"

#include "check_runs.hpp"
#include "console.hpp"
#include "verdicts.hpp"

#include "contract.hpp"
#include "deadline.hpp"
#include "sandbox_probe.hpp"
#include "sandbox_scratch.hpp"
#include "translation.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace harness;

namespace conform {

namespace fs = std::filesystem;

// What a check found, as the machine let it find: held back by a busy
// machine twice, its verdict tells of the machine, never of the program.
static void too_busy_to_judge(CheckResult &result)
{
    result.status = Status::CheckerError;
    result.reason = format(_("the machine was too busy to judge: %s"), result.reason.c_str());
    result.details = result.reason + "\n" + result.details;
}

// The run of one check on one submission; `keep` takes its result.
static Run check_run(const std::string &out, Submission &s, const std::string &check, size_t c, bool sandboxed,
                     Clock::time_point start, const std::function<void(CheckResult)> &keep)
{
    const std::string record = s.dir(out) + "/reports/" + std::to_string(c) + ".json";
    Run run;
    run.spawn.argv = {CHECKS_BINARY, "--gtest_filter=" + check, "--gtest_color=no"};
    run.spawn.env = {{harness::variable::under_test, s.program()},
                     {harness::variable::pictures, s.dir(out) + "/pictures"},
                     {harness::variable::sandbox, sandboxed ? name_of(*sandbox_kind()) : "0"},
                     {harness::variable::verdict, record},
                     {harness::variable::never_rests, s.look.never_rests},
                     {harness::variable::sandbox_id, s.sandbox_id_text()},
                     // The reasons in the language of the rest; all else the
                     // checks run speaks the C locale.
                     {harness::variable::language, harness::language_code()},
                     {"LC_ALL", "C"},
                     {"LANGUAGE", std::nullopt}};
    run.timeout = check_timeout;
    // The program's output in the check's messages is bounded already.
    run.spawn.output_limit = 8 * program_output_limit;
    run.done = [&s, &out, start, check, record, keep](const std::optional<ExitStatus> &status,
                                                      const std::string &output, bool held_back) {
        CheckResult result = result_of(check, status, read_record(record), output);
        result.held_back = result.held_back || held_back;
        // Only a picture of this submission's counts.
        auto &pictures = result.pictures;
        const std::string ours = s.dir(out) + "/pictures/";
        pictures.erase(std::remove_if(pictures.begin(), pictures.end(),
                                      [&](const std::string &p) {
                                          return p.rfind(ours, 0) != 0 || p.find("/../") != std::string::npos ||
                                                 !fs::exists(p);
                                      }),
                       pictures.end());
        s.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        std::fprintf(progress_stream(), "%s", result.status == Status::Pass ? "." : result.held_back ? "?" : "F");
        std::fflush(progress_stream());
        keep(std::move(result));
    };
    return run;
}

// Every check on every submission that can be checked, as many at once as
// there are cores. A check that a busy machine held back runs once more.
void run_checks(const std::string &out, std::vector<Submission> &submissions, bool sandboxed)
{
    const auto checks = list_checks(CHECKS_BINARY, sandbox_scratch());
    const auto start = Clock::now();
    std::vector<Run> runs;
    // Check by check, every submission in turn, so that all of them move on
    // together; the suite lists its longest check first.
    for (size_t c = 0; c < checks.size(); ++c)
        for (auto &s : submissions)
            if (s.checked())
                runs.push_back(check_run(out, s, checks[c], c, sandboxed, start,
                                         [&s](CheckResult r) { s.results.push_back(std::move(r)); }));
    if (runs.empty())
        return;
    // TRANSLATORS: the progress line, then a dot or an F for each check that ends.
    std::fprintf(progress_stream(),
                 ngettext("%zu checks on %d core: ", "%zu checks on %d cores: ", static_cast<unsigned long>(cpus())),
                 runs.size(), cpus());
    std::fflush(progress_stream());
    run_all(runs, cpus());

    std::vector<Run> again;
    for (auto &s : submissions)
        for (size_t i = 0; i < s.results.size(); ++i) {
            if (!s.results[i].held_back)
                continue;
            const auto c =
                static_cast<size_t>(std::find(checks.begin(), checks.end(), s.results[i].check) - checks.begin());
            again.push_back(check_run(out, s, checks[c], c, sandboxed, start, [&s, i](CheckResult r) {
                s.results[i] = std::move(r);
                if (s.results[i].held_back)
                    too_busy_to_judge(s.results[i]);
            }));
        }
    if (!again.empty()) {
        std::fprintf(progress_stream(), " %zu again: ", again.size());
        std::fflush(progress_stream());
        run_all(again, cpus());
    }
    std::fprintf(progress_stream(), "\n");
    // In the order the suite lists its checks, whichever ended first: a
    // line says the reason of its first check that did not pass.
    const auto listed = [&](const CheckResult &r) {
        return std::find(checks.begin(), checks.end(), r.check) - checks.begin();
    };
    for (auto &s : submissions)
        std::stable_sort(s.results.begin(), s.results.end(),
                         [&](const CheckResult &a, const CheckResult &b) { return listed(a) < listed(b); });
}

} // namespace conform
