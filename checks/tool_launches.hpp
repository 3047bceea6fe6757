// How the program runs under the tools that watch it from inside:
// valgrind's memcheck and apitrace. The checks and conform-floor run it the
// same way, so that the floor costs what the checks' runs cost.
#pragma once

#include "tool_report.hpp"
#include "valgrind_path.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

// valgrind's command before the program; its XML report goes to the tool
// report's descriptor.
inline std::vector<std::string> memcheck_command()
{
    return {valgrind_path(), "--tool=memcheck", "--error-exitcode=99", "--leak-check=full", "--xml=yes",
            "--xml-fd=" + std::to_string(harness::tool_report_descriptor),
            // A child it forks would write a report of its own into the same file.
            "--child-silent-after-fork=yes", "--show-leak-kinds=definite", "--errors-for-leak-kinds=definite",
            "--num-callers=40",
            // Names the frames of Mesa's driver, unloaded before the leak check.
            "--keep-debuginfo=yes", std::string("--suppressions=") + VALGRIND_SUPPRESSIONS};
}

// Under memcheck the program draws with Mesa's softpipe: llvmpipe compiles
// its rendering code at run time, code that valgrind then translates and
// checks anew, for nearly 3 times softpipe's CPU time. The program's own code
// and its calls are the same with either.
inline std::map<std::string, std::optional<std::string>> memcheck_env()
{
    return {{"GALLIUM_DRIVER", "softpipe"}};
}

// apitrace's preload, and where it writes the trace, with call stacks. The
// program may not name the file: it reaches it only through the descriptor,
// which apitrace, in the same process, opens again.
inline std::vector<std::string> trace_preloads()
{
    return {APITRACE_GLXTRACE};
}

inline std::map<std::string, std::optional<std::string>> trace_env()
{
    return {{"TRACE_FILE", "/proc/self/fd/" + std::to_string(harness::tool_report_descriptor)},
            {"APITRACE_BACKTRACE", "gl*"}};
}
