#include "sources.hpp"

#include "language.hpp"

#include "check_runs.hpp"
#include "console.hpp"
#include "deadline.hpp"
#include "sandbox.hpp"
#include "sandbox_probe.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>

using namespace harness;

namespace conform {

static constexpr auto build_timeout = 300s;
// The build script's status when CMake's configure failed: before the
// compiler read the submission, so no fault of it.
static constexpr int configure_failed = 99;
// Built as main.cpp is, and with the line of each call in its debug
// information: a call at a function's end keeps its caller's frame, so that
// the trace of a GL call names the line of the student's file it is on.
static const char *const traceable = "-g -fno-optimize-sibling-calls";

static void replace_all(std::string &text, const std::string &from, const std::string &to)
{
    for (auto at = text.find(from); !from.empty() && at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Whether `prefix` ends as a compiler's place does: FILE:LINE or FILE:LINE:COLUMN.
static bool ends_with_a_place(const std::string &prefix)
{
    const auto digits_before = [&](size_t end) {
        size_t at = end;
        while (at > 0 && std::isdigit(static_cast<unsigned char>(prefix[at - 1])) != 0)
            --at;
        return at < end && at > 0 && prefix[at - 1] == ':' ? at - 1 : std::string::npos;
    };
    const size_t last = digits_before(prefix.size());
    if (last == std::string::npos)
        return false;
    const size_t line = digits_before(last);
    return (line == std::string::npos ? last : line) > 0;
}

static bool holds_any(const std::string &line, std::initializer_list<const char *> words)
{
    return std::any_of(words.begin(), words.end(), [&](const char *w) { return line.find(w) != std::string::npos; });
}

std::string compiler_verdict(const std::string &output, const std::string &source, const std::string &given)
{
    std::istringstream lines(output);
    std::string link;
    for (std::string line; std::getline(lines, line);) {
        replace_all(line, source, given);
        // Out of room in its folder, or a file past the largest it may write
        // (the assembler seeks past it at once, so that may come first).
        if (line.find("No space left on device") != std::string::npos)
            return format(_("did not compile: the build outgrew the folder it may use (%lld MiB): %s"),
                          sandbox_folder_size >> 20, line.c_str());
        if (line.find("File size limit exceeded") != std::string::npos)
            return format(_("did not compile: the build outgrew the folder it may use (no file over %llu MiB): %s"),
                          static_cast<unsigned long long>(sandbox_file_size >> 20), line.c_str());
        // The compiler's, and the assembler's (for the submission's own asm).
        for (const char *mark : {": error: ", ": fatal error: ", ": Error: "})
            if (const auto at = line.find(mark); at != std::string::npos && ends_with_a_place(line.substr(0, at)))
                return format(_("did not compile: %s"), line.c_str());
        if (link.empty() && holds_any(line, {"undefined reference to", "multiple definition of", "ld returned"}))
            link = format(_("did not link: %s"), line.c_str());
    }
    return link;
}

// The build's own words on what went wrong: from its first error on, a few
// lines; else its first lines.
static std::string what_went_wrong(const std::string &output)
{
    const auto trouble = [](std::string line) {
        std::transform(line.begin(), line.end(), line.begin(),
                       [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
        return holds_any(line, {"error", "bwrap:", "denied", "cannot", "no such"});
    };
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (line.find_first_not_of(' ') != std::string::npos)
            lines.push_back(line);
    auto from = std::find_if(lines.begin(), lines.end(), trouble);
    if (from == lines.end())
        from = lines.begin();
    std::string kept;
    for (auto it = from; it != lines.end() && it - from < 3; ++it)
        kept += (kept.empty() ? "" : " ") + it->substr(it->find_first_not_of(' '));
    return kept.empty() ? _("it said nothing") : kept;
}

void build_sources(std::vector<Submission> &submissions, const std::string &out, bool sandboxed)
{
    namespace fs = std::filesystem;
    std::vector<Run> runs;
    for (auto &s : submissions) {
        if (!s.from_source || !s.checked())
            continue;
        // Where the program goes: a folder of the sandbox's user, as the
        // caller's own may be out of its reach (a private home is).
        const std::string built = sandbox_scratch() + "/build-" + s.name;
        fs::create_directory(built);
        const SandboxUser user = sandbox_user_of(s.sandbox_id);
        give_to_sandbox(built, user);
        // Built from a copy of a name of ours, as make and CMake read any
        // name of the student's (':', '%', '$', ';') as their own; the
        // compiler's messages say the given name again.
        const std::string source = built + "/main" + fs::path(s.path).extension().string();
        std::error_code copied;
        fs::copy_file(s.path, source, fs::copy_options::overwrite_existing, copied);
        if (copied) {
            Build made;
            made.stop.checker_error =
                format(_("cannot copy %s to build it: %s"), s.given.c_str(), copied.message().c_str());
            s.build = made;
            continue;
        }
        give_to_sandbox(source, user);
        // In the sandbox the build is in its own temporary folder (bwrap's
        // /tmp, a tmpfs of bounded size; the fallback's TMPDIR), and only
        // the program comes out.
        const std::string build = sandboxed ? "" : built + "/build";
        // The paths are arguments of the shell, never part of its script.
        const std::string script =
            std::string(R"(b=${2:-${TMPDIR:-/tmp}/build}; "$0" -S "$1" -B "$b" -DEXERCICIO1_MAIN_SOURCE="$3" )"
                        R"(-DCMAKE_C_FLAGS="$5" -DCMAKE_CXX_FLAGS="$5" || exit )") +
            std::to_string(configure_failed) + R"(; "$0" --build "$b" --target exercicio1 && cp "$b/exercicio1" "$4/")";
        Run run;
        run.spawn.argv = {"/bin/sh", "-c", script, CMAKE_COMMAND_PATH, PROJECT_ROOT, build, source, built, traceable};
        // The compiler's messages in English, which its verdict is read from,
        // whatever the language of the person reading make conform's.
        run.spawn.env = {{"LC_ALL", "C"}, {"LANGUAGE", std::nullopt}};
        // It sees the project's CMakeLists.txt and the one source, no more.
        if (sandboxed)
            run.spawn.enclosure = contained({{std::string(PROJECT_ROOT) + "/CMakeLists.txt"}, {built}, user});
        run.timeout = build_timeout;
        run.done = [&s, &out, built, source](const std::optional<ExitStatus> &status, const std::string &output,
                                             bool held_back) {
            Build made;
            made.compile_log = "compile.log";
            made.source = source;
            const std::string log = s.dir(out) + "/" + made.compile_log;
            std::ofstream(log) << output;
            if (!status && held_back) {
                made.stop.checker_error = format(_("the machine was too busy to build it within %lld s; the "
                                                   "compiler's messages: %s"),
                                                 static_cast<long long>(build_timeout.count()), log.c_str());
            } else if (!status) {
                // The log's place is the reports' to say: a student's page
                // links it, a server's path means nothing to them.
                made.stop.unusable =
                    format(_("did not compile within %lld s"), static_cast<long long>(build_timeout.count()));
            } else if (status->exited_with(0)) {
                made.program = s.dir(out) + "/exercicio1";
                std::error_code error;
                fs::copy_file(built + "/exercicio1", made.program, fs::copy_options::overwrite_existing, error);
                if (error)
                    made.stop.checker_error = format(_("cannot copy the built program to %s: %s"), made.program.c_str(),
                                                     error.message().c_str());
            } else if (const auto verdict = compiler_verdict(output, source, s.given);
                       !verdict.empty() && !status->exited_with(configure_failed)) {
                made.stop.unusable = verdict;
            } else {
                made.stop.checker_error =
                    format(_("the build failed before the compiler read the file (%s): %s; the whole log: %s"),
                           status->describe().c_str(), what_went_wrong(output).c_str(), log.c_str());
            }
            s.build = made;
        };
        runs.push_back(std::move(run));
    }
    if (!runs.empty()) {
        std::fprintf(progress_stream(),
                     ngettext("Building %zu source as main.cpp is built\n",
                              "Building %zu sources as main.cpp is built\n", runs.size()),
                     runs.size());
        std::fflush(progress_stream());
        run_all(runs, cpus());
    }
}

} // namespace conform
