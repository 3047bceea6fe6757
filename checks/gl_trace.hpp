// Reading an apitrace trace of the program: each GL and GLX call, as
// `apitrace dump` prints it, with the call stack it was made from.
#pragma once

#include "tool_report.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

struct TracedCall {
    std::string name;               // e.g. "glClear"
    std::string text;               // e.g. "glClear(GL_COLOR_BUFFER_BIT)", without the result
    std::vector<std::string> stack; // innermost caller first
    bool fake = false;              // added by apitrace itself, not made by the process

    bool called_from(const std::string &function) const;
    // "FILE:LINE" of the innermost caller in `program`, where its debug
    // information says one; else empty.
    std::string place_in(const std::string &program) const;
    // Whether `program` made the call itself: its innermost caller is there.
    bool made_in(const std::string &program) const;
    // Made by the display callback: freeglut's redraw of a window,
    // fghRedrawWindow, calls it.
    bool in_display_callback() const { return called_from("fghRedrawWindow") && name.rfind("glX", 0) != 0; }
};

// Runs `apitrace dump` on a trace file; throws if it cannot.
std::vector<TracedCall> read_trace(const std::string &trace_file);

// What of apitrace is missing, as its package names it: its program (or the
// stand-in that the contract's variable names) or its preload; "" where
// both are there.
std::string tracer_missing();

// The GL calls of each display call among `calls`, one list per call. The
// toolkit makes the context current around each call of the callback; those
// GLX calls mark where one ends and the next begins.
std::vector<std::vector<TracedCall>> display_calls(std::vector<TracedCall>::const_iterator begin,
                                                   std::vector<TracedCall>::const_iterator end);
// Each call's text.
std::vector<std::string> texts_of(const std::vector<TracedCall> &calls);
// A traced call's text with its pointers left out: they differ from run to
// run, and say nothing to a person.
std::string without_addresses(const std::string &text);

// The window configuration freeglut asked GLX for: the requests among
// `calls` (glXChooseFBConfig, or glXChooseVisual), one for one window.
std::vector<const TracedCall *> configuration_requests(const std::vector<TracedCall> &calls);
// A request's attributes, name to value, as the trace writes them; nothing
// where it gives no list.
std::optional<std::map<std::string, std::string>> requested_attributes(const TracedCall &request);

// The buffers that a display mode adds to an RGBA window, as the attributes
// that ask GLX for them, each in the words of glutInitDisplayMode (N_).
struct ModeBuffer {
    const char *attribute;
    const char *what;
};
extern const std::vector<ModeBuffer> mode_buffers;
// Whether the attributes ask for that buffer.
bool asks_for(const std::map<std::string, std::string> &attributes, const char *attribute);

// A trace file of the process's own, removed with this object. apitrace
// writes it on the tool's descriptor (Spawn::tool_report).
struct TraceFile {
    TraceFile();
    // What to preload and set to trace the program, with call stacks.
    static std::vector<std::string> preloads();
    static std::map<std::string, std::optional<std::string>> env();
    int fd() const { return report.fd(); }
    // What a traced program printed, less apitrace's own lines.
    static std::string program_output(const std::string &output);

    harness::ToolReport report;
    std::string path;
};
