#include "gl_trace.hpp"

#include "child_process.hpp"
#include "contract.hpp"
#include "tool_launches.hpp"
#include "translation.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

using namespace harness;

// Searches the whole stack, not just the innermost frame. The ": " before the name and the "+"
// after it pin both ends, so "main" does not match a frame of "domain+0x10".
bool TracedCall::called_from(const std::string &function) const
{
    return std::any_of(stack.begin(), stack.end(), [&](const std::string &frame) {
        return frame.find(": " + function + "+") != std::string::npos;
    });
}

// A call without a stack counts as made by no program. The mark after the name keeps "ex1" from
// matching a frame of "ex10".
bool TracedCall::made_in(const std::string &program) const
{
    // "PROGRAM: FUNCTION+0xOFFSET...", or "PROGRAM+0xOFFSET" without symbols.
    return !stack.empty() &&
           (stack.front().rfind(program + ": ", 0) == 0 || stack.front().rfind(program + "+", 0) == 0);
}

// The first frame with the program's name and a symbol decides, even when it gives no line;
// callers further out are not tried. For "ex1", the frame "ex1: display+0x1f: ex1.c:42" gives
// "ex1.c:42".
std::string TracedCall::place_in(const std::string &program) const
{
    // "PROGRAM: FUNCTION+0xOFFSET: FILE:LINE"
    for (const auto &frame : stack) {
        if (frame.rfind(program + ": ", 0) != 0)
            continue;
        const auto at = frame.find(": ", program.size() + 2);
        const auto colon = frame.rfind(':');
        // A place needs a file name before the last colon and, after it, nothing but digits that
        // do not start with 0.
        if (at == std::string::npos || colon <= at + 2 || colon + 1 == frame.size() ||
            frame.find_first_not_of("0123456789", colon + 1) != std::string::npos ||
            frame.compare(colon + 1, 1, "0") == 0)
            return "";
        return frame.substr(at + 2);
    }
    return "";
}

// Cuts " = result" off a call, minding that strings and lists may contain '='.
static std::string without_result(const std::string &call)
{
    // Above 0 inside an argument list or a structure, so that only an " = " outside them ends the
    // call: "glGetError() = GL_NO_ERROR" becomes "glGetError()".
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

static std::string apitrace_path()
{
    return tool_path(variable::apitrace, APITRACE);
}

std::string tracer_missing()
{
    for (const auto &[tool, access_mode] : {std::pair{apitrace_path(), X_OK}, {std::string(APITRACE_GLXTRACE), R_OK}})
        if (access(tool.c_str(), access_mode) != 0)
            return format(_("apitrace cannot be run: %s: %s (apt-get install apitrace)"), tool.c_str(),
                          std::strerror(errno));
    return "";
}

std::vector<TracedCall> read_trace(const std::string &trace_file)
{
    Spawn spawn;
    // Not --multiline=no: it drops the backtraces.
    spawn.argv = {apitrace_path(), "dump", "--color=never", "--arg-names=no", trace_file};
    ChildProcess dump(spawn);
    const auto status = dump.wait_for_exit(std::chrono::seconds(30));
    if (!status || !status->exited_with(0))
        throw std::runtime_error("apitrace dump failed: " + dump.stderr_text());

    std::vector<TracedCall> calls;
    std::istringstream lines(dump.stdout_text());
    std::string line;
    bool in_backtrace = false;
    while (std::getline(lines, line)) {
        // "NUMBER NAME(ARGUMENTS) = RESULT", parsed by hand: std::regex
        // recurses per character and overflows the stack on long lines.
        const auto digits = line.find_first_not_of("0123456789");
        const auto paren = line.find('(');
        const bool is_call = digits != std::string::npos && digits > 0 && line[digits] == ' ' &&
                             paren != std::string::npos && paren > digits + 1;
        if (is_call) {
            TracedCall call;
            std::string text = line.substr(digits + 1);
            const std::string fake_mark = " // fake";
            if (text.size() >= fake_mark.size() &&
                text.compare(text.size() - fake_mark.size(), fake_mark.size(), fake_mark) == 0) {
                call.fake = true;
                text.resize(text.size() - fake_mark.size());
            }
            call.name = text.substr(0, paren - digits - 1);
            call.text = without_result(text);
            calls.push_back(call);
            in_backtrace = false;
        } else if (line == "Backtrace:") {
            in_backtrace = true;
        } else if (in_backtrace && !calls.empty() && !line.empty()) {
            calls.back().stack.push_back(line);
        }
    }
    return calls;
}

// Collects neighbouring display calls into one list and closes it at the first call of another
// kind. Several such calls in a row add no empty frames.
std::vector<std::vector<TracedCall>> display_calls(std::vector<TracedCall>::const_iterator begin,
                                                   std::vector<TracedCall>::const_iterator end)
{
    std::vector<std::vector<TracedCall>> frames;
    std::vector<TracedCall> current;
    for (auto call = begin; call != end; ++call) {
        if (call->in_display_callback()) {
            current.push_back(*call);
            continue;
        }
        if (!current.empty())
            frames.push_back(current);
        current.clear();
    }
    // A range that ends inside a frame has no later call to close it.
    if (!current.empty())
        frames.push_back(current);
    return frames;
}

std::vector<std::string> texts_of(const std::vector<TracedCall> &calls)
{
    std::vector<std::string> texts(calls.size());
    std::transform(calls.begin(), calls.end(), texts.begin(), [](const TracedCall &call) { return call.text; });
    return texts;
}

TraceFile::TraceFile() : path(report.path()) {}

std::vector<std::string> TraceFile::preloads()
{
    return trace_preloads();
}

std::map<std::string, std::optional<std::string>> TraceFile::env()
{
    return trace_env();
}

// Each kept line is written back with a newline, so a last line that had none gains one; empty
// output stays empty.
std::string TraceFile::program_output(const std::string &output)
{
    std::istringstream lines(output);
    std::string line, rest;
    while (std::getline(lines, line))
        if (line.rfind("apitrace: ", 0) != 0)
            rest += line + "\n";
    return rest;
}

// The pointers lead into `calls`, which must outlive them and not be changed meanwhile.
std::vector<const TracedCall *> configuration_requests(const std::vector<TracedCall> &calls)
{
    std::vector<const TracedCall *> requests;
    for (const auto &call : calls)
        if (call.name == "glXChooseFBConfig" || call.name == "glXChooseVisual")
            requests.push_back(&call);
    return requests;
}

std::optional<std::map<std::string, std::string>> requested_attributes(const TracedCall &request)
{
    const std::string &text = request.text;
    const auto open = text.find('{'), close = text.find('}');
    if (open == std::string::npos)
        return std::nullopt;
    std::map<std::string, std::string> attributes;
    std::istringstream list(text.substr(open + 1, close - open - 1));
    std::string name, value;
    // Names and values alternate, and a 0 in a name's place ends the list, while a 0 as a value
    // does not. "{GLX_DOUBLEBUFFER, True, GLX_DEPTH_SIZE, 0, 0}" gives two attributes.
    while (std::getline(list >> std::ws, name, ',') && name != "0" && std::getline(list >> std::ws, value, ','))
        attributes[name] = value;
    return attributes;
}

// One buffer may be asked for through several attributes, which then share the same words, as the
// four accumulation sizes do.
const std::vector<ModeBuffer> mode_buffers = {
    {"GLX_DOUBLEBUFFER", N_("the window is double-buffered (GLUT_DOUBLE)")},
    {"GLX_ALPHA_SIZE", N_("the window has an alpha channel (GLUT_ALPHA)")},
    {"GLX_DEPTH_SIZE", N_("the window has a depth buffer (GLUT_DEPTH)")},
    {"GLX_STENCIL_SIZE", N_("the window has a stencil buffer (GLUT_STENCIL)")},
    {"GLX_ACCUM_RED_SIZE", N_("the window has an accumulation buffer (GLUT_ACCUM)")},
    {"GLX_ACCUM_GREEN_SIZE", N_("the window has an accumulation buffer (GLUT_ACCUM)")},
    {"GLX_ACCUM_BLUE_SIZE", N_("the window has an accumulation buffer (GLUT_ACCUM)")},
    {"GLX_ACCUM_ALPHA_SIZE", N_("the window has an accumulation buffer (GLUT_ACCUM)")},
    {"GLX_SAMPLE_BUFFERS", N_("the window is multisampled (GLUT_MULTISAMPLE)")},
    {"GLX_SAMPLES", N_("the window is multisampled (GLUT_MULTISAMPLE)")},
    {"GLX_STEREO", N_("the window is stereo (GLUT_STEREO)")},
    {"GLX_AUX_BUFFERS", N_("the window has auxiliary buffers")},
};

// An attribute that is absent counts the same as one given as 0 or False.
bool asks_for(const std::map<std::string, std::string> &attributes, const char *attribute)
{
    const auto found = attributes.find(attribute);
    return found != attributes.end() && found->second != "0" && found->second != "False";
}

std::string without_addresses(const std::string &text)
{
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        // An "0x" with no hexadecimal digit after it is copied as it stands; "0x7f3a" becomes
        // "...".
        if (text.compare(i, 2, "0x") != 0 || i + 2 >= text.size() ||
            std::isxdigit(static_cast<unsigned char>(text[i + 2])) == 0) {
            out += text[i++];
            continue;
        }
        for (i += 2; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])) != 0;)
            ++i;
        out += "...";
    }
    return out;
}
