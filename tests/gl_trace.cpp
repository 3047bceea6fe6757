/*
 * Turns an apitrace trace into a list of calls by running apitrace's dump command and parsing the
 * text it prints. A line that looks like a call opens a new record, and the backtrace lines after
 * it are added to that record, so the order of the output matters. Tests can then ask a record
 * whether a given function was on its stack.
 */
#include "gl_trace.hpp"

#include "child_process.hpp"

#include <regex>
#include <sstream>
#include <stdexcept>

using namespace harness;

bool TracedCall::called_from(const std::string &function) const
{
    // The ": " and "+" around the name force a whole match: "display" is found in ": display+0x1c"
    // but not in ": redisplay+0x1c".
    for (const auto &frame : stack)
        if (frame.find(": " + function + "+") != std::string::npos)
            return true;
    return false;
}

// Cuts " = result" off a call, minding that strings and lists may contain '='.
static std::string without_result(const std::string &call)
{
    // Only an " = " outside all brackets starts the result: in "f({a = 1}) = 5" the first is at
    // depth 2 and is passed over, the second at depth 0 is cut.
    int depth = 0;
    for (size_t i = 0; i < call.size(); ++i) {
        if (call[i] == '(' || call[i] == '{')
            ++depth;
        else if (call[i] == ')' || call[i] == '}')
            --depth;
        else if (depth == 0 && call.compare(i, 3, " = ") == 0)
            return call.substr(0, i);
    }
    return call;
}

std::vector<TracedCall> read_trace(const std::string &trace_file)
{
    Spawn spawn;
    // Not --multiline=no: it drops the backtraces.
    spawn.argv = {APITRACE, "dump", "--color=never", "--arg-names=no", trace_file};
    ChildProcess dump(spawn);
    const auto status = dump.wait_for_exit(std::chrono::seconds(30));
    // No status means that the 30 s ran out, so it is tested before its value is used.
    if (!status || !status->exited_with(0))
        throw std::runtime_error("apitrace dump failed: " + dump.stderr_text());

    static const std::regex call_line(R"(^(\d+) ((\w+)\(.*)$)");
    std::vector<TracedCall> calls;
    std::istringstream lines(dump.stdout_text());
    std::string line;
    bool in_backtrace = false;
    while (std::getline(lines, line)) {
        std::smatch m;
        if (std::regex_match(line, m, call_line)) {
            TracedCall call;
            std::string text = m[2];
            const std::string fake_mark = " // fake";
            // Taken off before the result is cut, since a call that returns nothing would
            // otherwise keep the mark in its text.
            if (text.size() >= fake_mark.size() && text.compare(text.size() - fake_mark.size(), fake_mark.size(), fake_mark) == 0) {
                call.fake = true;
                text.resize(text.size() - fake_mark.size());
            }
            call.name = m[3];
            call.text = without_result(text);
            calls.push_back(call);
            in_backtrace = false;
        } else if (line == "Backtrace:") {
            in_backtrace = true;
        } else if (in_backtrace && !calls.empty() && !line.empty()) {
            // Continuation lines of a call printed over several lines come before "Backtrace:" and
            // are dropped, so text holds the first line only.
            calls.back().stack.push_back(line);
        }
    }
    return calls;
}
