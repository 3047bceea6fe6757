#include "checks.hpp"

#include "check_runs.hpp"
#include "console.hpp"
#include "progress.hpp"
#include "verdicts.hpp"

#include "contract.hpp"
#include "deadline.hpp"
#include "sandbox_probe.hpp"
#include "sandbox_scratch.hpp"
#include "translation.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <optional>
#include <thread>

#include <unistd.h>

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
    result.machine_trouble = false; // it was run again already
}

// What the machine's trouble still ended after every try: the checker's
// trouble, never the program's.
static void the_machines(CheckResult &result, int tries)
{
    result.machine_trouble = false;
    if (result.status == Status::CheckerError)
        return; // it says so, in the tool's words
    result.status = Status::CheckerError;
    // TRANSLATORS: a check's own process that died each time it ran, e.g.
    // "the check's own process died, 3 times: the check itself ended,
    // killed by signal 9 (Killed)".
    result.reason = format(_("the check's own process died, %d times: %s"), tries, result.reason.c_str());
    result.details = result.reason + "\n" + result.details;
}

// Checks that one process runs one after another, as they share a run or
// a desktop. A check that passes hands its run on to the next that starts
// the program in the same way, or else a bare desktop, once its X server
// has reset. The groups:
// - the command lines, each held to one run without arguments;
// - on each desktop, the checks that only watch the program (the window,
//   the image and the ending), then the points, with the drawing colour
//   made visible, and on openbox then what its manager does to the window:
//   frame it, iconify, move and maximize it, place it and close it;
// - the load's two checks of each run, at rest, then under a flood;
// - the other runs on a bare desktop: the calls, the faults, the input and
//   the output.
// The key of the process that a check shares, or none: then it has one of
// its own; and its place in that process.
struct SharedProcess {
    std::string key;
    int place = 0;
};

static SharedProcess shared_process_of(const std::string &check)
{
    const auto in = [&](std::initializer_list<const char *> suites) {
        return std::any_of(suites.begin(), suites.end(),
                           [&](const char *suite) { return check.find(suite) != std::string::npos; });
    };
    if (in({"/AcceptedCommandLine.", "/ToolkitRefusesCommandLine."}))
        return {"command lines"};
    // The desktop is the last word of the test's name: ".../Bare", ".../Expose_Bare".
    const std::string last = check.substr(check.rfind('/') + 1);
    const std::string desktop = last.substr(last.rfind('_') + 1);
    if (in({"/Window_.", "/Image_.", "/ImageAfterRedisplay.", "/EndingOnDesktop."}))
        return {"on " + desktop};
    if (in({"/Points."}))
        return {"on " + desktop, 1};
    // The manager's acts, those that leave the window as it was first.
    static const std::pair<const char *, int> under_manager[] = {{"WindowUnderManager.", 2},
                                                                 {"WindowManagerAction.", 3},
                                                                 {"CommandLineUnderManager.", 4},
                                                                 {"GeometryUnderManager.", 5},
                                                                 {"EndingUnderManager.", 6}};
    for (const auto &[suite, place] : under_manager)
        if (check.find(suite) != std::string::npos)
            return {std::string("on ") + name_of(harness::DesktopKind::Openbox), place};
    // At rest first, then the flood, in each run of the load checks.
    if (in({"/Load."}))
        return {"load " + last, in({".ExposeAndResizeBursts"}) ? 1 : 0};
    for (const char *suite :
         {"Calls.", "CallsSeenFromOutside.", "Faults.", "Input.", "InputSteps.", "Moments.", "Output.", "Ending."})
        if (check.rfind(suite, 0) == 0)
            return {"runs on a bare desktop"};
    return {};
}

// The checks in the processes that run them, in the suite's order (it
// lists its longest check first), and in each by its place there.
static std::vector<std::vector<size_t>> processes_of(const std::vector<std::string> &checks)
{
    std::vector<std::vector<size_t>> processes;
    std::map<std::string, size_t> shared;
    for (size_t c = 0; c < checks.size(); ++c) {
        const std::string key = shared_process_of(checks[c]).key;
        if (key.empty()) {
            processes.push_back({c});
        } else if (const auto found = shared.find(key); found != shared.end()) {
            processes[found->second].push_back(c);
        } else {
            shared[key] = processes.size();
            processes.push_back({c});
        }
    }
    for (auto &process : processes)
        std::stable_sort(process.begin(), process.end(), [&](size_t a, size_t b) {
            return shared_process_of(checks[a]).place < shared_process_of(checks[b]).place;
        });
    return processes;
}

// A check's result, kept only with the pictures that this submission's
// checks saved.
static CheckResult with_own_pictures(CheckResult result, const std::string &ours)
{
    auto &pictures = result.pictures;
    pictures.erase(std::remove_if(pictures.begin(), pictures.end(),
                                  [&](const std::string &p) {
                                      return p.rfind(ours, 0) != 0 || p.find("/../") != std::string::npos ||
                                             !fs::exists(p);
                                  }),
                   pictures.end());
    return result;
}

using Keep = std::function<void(size_t check, CheckResult)>;

// The run of checks `group` (indices into `checks`) on one submission, in
// one process; `keep` takes each result, and `alone` each check that the
// process did not see to its end, to run again in a process of its own.
static Run check_run(const std::string &out, Submission &s, const std::vector<std::string> &checks,
                     const std::vector<size_t> &group, bool sandboxed, const Keep &keep,
                     const std::function<void(size_t check)> &alone)
{
    const std::string reports = s.dir(out) + "/reports/";
    const bool shared = group.size() > 1;
    const std::string place = reports + std::to_string(group.front()) + (shared ? "" : ".json");
    std::string filter;
    for (const size_t c : group)
        filter += (filter.empty() ? "" : ":") + checks[c];
    if (shared)
        fs::create_directory(place);
    Run run;
    run.spawn.argv = {CHECKS_BINARY, "--gtest_filter=" + filter, "--gtest_color=no"};
    run.spawn.env = {{harness::variable::under_test, s.program()},
                     {harness::variable::pictures, s.dir(out) + "/pictures"},
                     {harness::variable::sandbox, sandboxed ? name_of(*sandbox_kind()) : "0"},
                     {shared ? harness::variable::verdicts : harness::variable::verdict, place},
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
    run.done = [&s, &out, &checks, group, shared, place, keep, alone](const std::optional<ExitStatus> &status,
                                                                      const std::string &output, bool held_back) {
        const std::string ours = s.dir(out) + "/pictures/";
        for (const size_t c : group) {
            if (!shared) {
                CheckResult result = result_of(checks[c], status, read_record(place), output);
                result.held_back = result.held_back || held_back;
                keep(c, with_own_pictures(std::move(result), ours));
                continue;
            }
            // Of a shared process, a check that ended is judged by its own
            // record, whatever came after it; the others run again alone,
            // so that what stopped them is said of them.
            const auto record = read_record(record_in(place, checks[c]));
            if (record && record->verdict != Verdict::Running)
                keep(c, with_own_pictures(result_of(checks[c], ExitStatus{}, record, ""), ours));
            else
                alone(c);
        }
    };
    return run;
}

// A run alone again for each result that `which` picks; `then` is told of
// its new result, in the old one's place.
static std::vector<Run> runs_again(const std::string &out, std::vector<Submission> &submissions,
                                   const std::vector<std::string> &checks, bool sandboxed,
                                   const std::function<bool(const CheckResult &)> &which,
                                   const std::function<void(Submission &, CheckResult &)> &then)
{
    std::vector<Run> again;
    for (auto &s : submissions)
        for (size_t i = 0; i < s.results.size(); ++i) {
            if (!which(s.results[i]))
                continue;
            const auto c =
                static_cast<size_t>(std::find(checks.begin(), checks.end(), s.results[i].check) - checks.begin());
            again.push_back(check_run(
                out, s, checks, {c}, sandboxed,
                [&s, i, then](size_t, CheckResult r) {
                    s.results[i] = std::move(r);
                    then(s, s.results[i]);
                },
                [](size_t) {}));
        }
    return again;
}

// A run again for each check that a busy machine held back; held back
// again, its verdict tells of the machine.
static std::vector<Run> held_back_again(const std::string &out, std::vector<Submission> &submissions,
                                        const std::vector<std::string> &checks, bool sandboxed,
                                        const std::function<void(Submission &)> &finished)
{
    return runs_again(
        out, submissions, checks, sandboxed, [](const CheckResult &r) { return r.held_back; },
        [&finished](Submission &s, CheckResult &r) {
            if (r.held_back)
                too_busy_to_judge(r);
            if (!r.machine_trouble)
                finished(s);
        });
}

// How often a check that the machine's trouble ended runs again, and the
// pause before each try, longer each time, for a tool being upgraded or a
// machine short of memory to come right.
static constexpr int trouble_tries = 2;
static std::chrono::seconds trouble_pause(int attempt)
{
    return std::chrono::seconds(5 * attempt * attempt);
}

// A run again for each check that the machine's trouble ended; on the last
// try, what is still trouble is said as the checker's.
static std::vector<Run> troubled_again(const std::string &out, std::vector<Submission> &submissions,
                                       const std::vector<std::string> &checks, bool sandboxed, int attempt,
                                       const std::function<void(Submission &)> &finished)
{
    return runs_again(
        out, submissions, checks, sandboxed, [](const CheckResult &r) { return r.machine_trouble; },
        [attempt, &finished](Submission &s, CheckResult &r) {
            if (r.held_back)
                too_busy_to_judge(r);
            if (r.machine_trouble && attempt < trouble_tries)
                return; // the next try's
            if (r.machine_trouble)
                the_machines(r, attempt + 1);
            finished(s);
        });
}

// A check's process spends much of its time waiting for the program and
// its X server to draw and to rest: with as many at once as there are
// cores, the cores are busy some two thirds of the time. Twice as many
// keep them busy, and the checks' waits hold on a busy machine. Not where
// runs share the user's bound on tasks: there, the fewer at once, the
// fewer that a fork bomb can hold up.
// On a machine that other work loads, by the cores it leaves free, and by
// the memory there is.
static int checks_at_once(bool bound)
{
    const int cores = free_cpus();
    return std::min(bound ? 2 * cores : cores, runs_that_fit_in_memory());
}

// Every check on every submission that can be checked, as many at once as
// checks_at_once says. A check that a busy machine held back runs once more.
void run_checks(const std::string &out, std::vector<Submission> &submissions, bool sandboxed, bool bound,
                const std::function<void(Submission &)> &done)
{
    const auto checks = list_checks(CHECKS_BINARY, sandbox_scratch());
    // Where runs do not bound their own tasks, a program that has forked
    // is not handed on from check to check (see hand_on), and what it left
    // ends with its check: a submission's tasks are held no longer than
    // one check's.
    const auto processes = processes_of(checks);
    const auto start = Clock::now();
    const auto to_check = static_cast<size_t>(
        std::count_if(submissions.begin(), submissions.end(), [](const Submission &s) { return s.checked(); }));
    if (to_check == 0)
        return;
    Progress progress(to_check, to_check * checks.size(), start);
    // How many checks each submission still waits for, before it is done.
    std::map<const Submission *, size_t> waiting;
    // In the order the suite lists its checks, whichever ended first: a
    // line says the reason of its first check that did not pass.
    const auto listed = [&](const CheckResult &r) {
        return std::find(checks.begin(), checks.end(), r.check) - checks.begin();
    };
    const std::function<void(Submission &)> finished = [&](Submission &s) {
        s.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const bool all = --waiting[&s] == 0;
        if (all) {
            std::stable_sort(s.results.begin(), s.results.end(),
                             [&](const CheckResult &a, const CheckResult &b) { return listed(a) < listed(b); });
            done(s);
        }
        progress.check_done(all);
    };
    // A result that a busy machine held back waits for its run again.
    const auto keep_in = [&finished](Submission &s) {
        return [&s, &finished](size_t, CheckResult r) {
            s.results.push_back(std::move(r));
            if (!s.results.back().held_back && !s.results.back().machine_trouble)
                finished(s);
        };
    };
    std::vector<std::pair<Submission *, size_t>> alone;
    std::vector<std::vector<Run>> runs_of(processes.size());
    for (auto &s : submissions) {
        if (!s.checked())
            continue;
        waiting[&s] = checks.size();
        for (size_t p = 0; p < processes.size(); ++p)
            runs_of[p].push_back(check_run(out, s, checks, processes[p], sandboxed, keep_in(s),
                                           [&s, &alone](size_t c) { alone.emplace_back(&s, c); }));
    }
    // Submission by submission, so that the first are done first, where
    // runs bound their own tasks; else check by check, so that a
    // submission's runs are spread among the class's.
    std::vector<Run> runs;
    const size_t each = runs_of.front().size();
    for (size_t i = 0; i < each * processes.size(); ++i) {
        const size_t p = bound ? i % processes.size() : i / each;
        const size_t s = bound ? i / processes.size() : i % each;
        runs.push_back(std::move(runs_of[p][s]));
    }
    // TRANSLATORS: the progress line before the checks run.
    const int at_once = checks_at_once(bound);
    std::fprintf(progress_stream(),
                 ngettext("%zu checks on %d core, %d at once\n", "%zu checks on %d cores, %d at once\n",
                          static_cast<unsigned long>(cpus())),
                 checks.size() * to_check, cpus(), at_once);
    std::fflush(progress_stream());
    run_all(runs, at_once);

    // What a shared process did not see to its end, each alone; then what
    // a busy machine held back, once more.
    std::vector<Run> again;
    again.reserve(alone.size());
    for (const auto &[s, c] : alone)
        again.push_back(check_run(out, *s, checks, {c}, sandboxed, keep_in(*s), [](size_t) {}));
    run_all(again, cpus());
    again = held_back_again(out, submissions, checks, sandboxed, finished);
    if (!again.empty()) {
        std::fprintf(progress_stream(),
                     ngettext("%zu check again, held back by a busy machine\n",
                              "%zu checks again, held back by a busy machine\n", again.size()),
                     again.size());
        std::fflush(progress_stream());
        run_all(again, cpus());
    }
    // What the machine's trouble ended, after a pause, at half the pace;
    // the rest of the class is done by then.
    for (int attempt = 1; attempt <= trouble_tries; ++attempt) {
        again = troubled_again(out, submissions, checks, sandboxed, attempt, finished);
        if (again.empty())
            break;
        std::fprintf(progress_stream(),
                     ngettext("%zu check again, ended by the machine's trouble (try %d of %d)\n",
                              "%zu checks again, ended by the machine's trouble (try %d of %d)\n", again.size()),
                     again.size(), attempt, trouble_tries);
        std::fflush(progress_stream());
        std::this_thread::sleep_for(trouble_pause(attempt));
        run_all(again, std::max(1, cpus() / 2));
    }
}

} // namespace conform
