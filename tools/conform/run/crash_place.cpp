#include "crash_place.hpp"

#include "causes.hpp"

#include "language.hpp"
#include "memcheck_report.hpp"
#include "valgrind_path.hpp"

#include "child_process.hpp"
#include "contract.hpp"
#include "deadline.hpp"
#include "sandbox.hpp"
#include "sandbox_probe.hpp"
#include "session.hpp"
#include "tool_report.hpp"

using namespace harness;

namespace conform {

// valgrind takes many times a plain run's time: a program that crashes at
// once takes it a few seconds. Within the first look's own deadline; a run
// that takes longer leaves the crash told without its place.
static constexpr auto memcheck_timeout = std::chrono::seconds(40);

// The report of a run under memcheck, once it has ended.
static std::optional<MemcheckReport> run_under_memcheck(const Submission &s, bool sandboxed)
{
    ToolReport report(ToolReport::Kind::Stream);
    Spawn spawn;
    spawn.argv = {valgrind_path(),
                  "--tool=memcheck",
                  "--xml=yes",
                  "--xml-fd=" + std::to_string(tool_report_descriptor),
                  "--child-silent-after-fork=yes",
                  "--num-callers=20",
                  std::string("--suppressions=") + VALGRIND_SUPPRESSIONS,
                  s.program()};
    spawn.tool_report = report.fd();
    spawn.env["GALLIUM_DRIVER"] = "softpipe"; // as the memory checks run it
    if (sandboxed)
        spawn.enclosure = contained(SandboxSpec{{s.program(), VALGRIND_SUPPRESSIONS}, {}});
    spawn.output_limit = program_output_limit;
    Session run;
    ChildProcess &program = run.launch(spawn);
    if (!program.wait_for_exit(memcheck_timeout))
        return std::nullopt;
    return read_memcheck_report(report.text());
}

// "main (main.cpp:40)": the function, and the place in the student's own
// file, if it is there.
static std::pair<std::string, std::string> function_and_place(const Submission &s, const std::string &frame)
{
    const auto open = frame.rfind(" (");
    if (open == std::string::npos)
        return {frame, ""};
    return {frame.substr(0, open), own_place(s, frame.substr(open + 2, frame.size() - open - 3))};
}

std::optional<Cause> crash_cause(const Submission &s, bool sandboxed, const std::string &when)
{
    std::optional<MemcheckReport> report;
    try {
        report = run_under_memcheck(s, sandboxed);
    } catch (const std::exception &) {
        return std::nullopt; // no desktop for it: the crash is told without its place
    }
    if (!report || !report->fatal_signal)
        return std::nullopt;
    const MemcheckError &signal = *report->fatal_signal;
    // The innermost frame of the student's file, and the error memcheck
    // saw there last: "Invalid write of size 4".
    std::string function, place;
    for (const auto &frame : signal.frames) {
        std::tie(function, place) = function_and_place(s, frame);
        if (!place.empty())
            break;
    }
    if (place.empty() && !signal.frames.empty())
        function = function_and_place(s, signal.frames.front()).first;
    std::string error = signal.what;
    for (const auto &e : report->errors)
        if (!e.is_leak() && !e.frames.empty() && !place.empty() &&
            function_and_place(s, e.frames.front()).second == place)
            error = e.what + ": " + signal.what;
    Cause cause;
    cause.fault = "crash";
    // TRANSLATORS: "the program crashed (SIGSEGV) before opening a window,
    // in main: Invalid write of size 4: Access not within mapped region at
    // address 0x0"; memcheck's words are English.
    cause.what = format(_("the program crashed (%s) %s, in %s: %s"), signal.kind.c_str(), when.c_str(),
                        function.c_str(), error.c_str());
    cause.where = place;
    return cause;
}

} // namespace conform
