// Reading an apitrace trace of the program: each GL and GLX call, as
// `apitrace dump` prints it, with the call stack it was made from.
#pragma once

#include <string>
#include <vector>

struct TracedCall {
    std::string name;               // e.g. "glClear"
    std::string text;               // e.g. "glClear(GL_COLOR_BUFFER_BIT)", without the result
    std::vector<std::string> stack; // innermost caller first
    bool fake = false;              // added by apitrace itself, not made by the process

    bool called_from(const std::string &function) const;
};

// Runs `apitrace dump` on a trace file; throws if it cannot.
std::vector<TracedCall> read_trace(const std::string &trace_file);
