#include "sources.hpp"
#include "windows_habits.hpp"

#include "language.hpp"

#include "check_runs.hpp"
#include "console.hpp"
#include "deadline.hpp"
#include "sandbox.hpp"
#include "sandbox_cgroup.hpp"
#include "sandbox_probe.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>

using namespace harness;

namespace conform {

static constexpr auto build_timeout = 300s;
// The CPU time that each process of a build may use: a student's file of
// a course compiles in a few seconds; one that keeps the compiler busy
// longer is the student's to mend (a compile-time loop, a line of 400 KB).
static constexpr rlim_t build_cpu_seconds = 60;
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

// A linker's line as the student reads it: the object is their file, and
// the linker has no path ("/usr/bin/ld: main.o: ..." is "ld: a.c: ...").
static std::string linker_words(std::string line, const std::string &given)
{
    if (const auto colon = line.find(": "); colon != std::string::npos && line.front() == '/') {
        const std::string tool = line.substr(line.rfind('/', colon) + 1, colon - line.rfind('/', colon) - 1);
        if (tool.find("ld") != std::string::npos)
            line.replace(0, colon, tool);
    }
    // "main.o:FILE:LINE: ..." where the debug information gives the line.
    replace_all(line, "main.o:" + given + ":", given + ":");
    replace_all(line, "main.o:", given + ":");
    return line;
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
            link = format(_("did not link: %s"), linker_words(line, given).c_str());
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

// How CMake's build of main.cpp makes the program, read once from a
// configure of the project for each kind of source and then run for every
// source of that kind: a configure takes seconds, a compile a fraction.
struct Recipe {
    std::string commands; // a shell script: "$1" is the source; run in the build folder
    std::string log;      // the configure's output
    std::optional<ExitStatus> status;
};

// The compile and the link of the program from `placeholder`, with "$1" and
// "main.o" in place of its paths; empty if the configure's files do not
// hold them as CMake writes them.
static std::string recipe_commands(const std::string &dir, const std::string &placeholder)
{
    std::ifstream compile_commands(dir + "/compile_commands.json");
    const auto entries = nlohmann::json::parse(compile_commands, nullptr, false);
    if (!entries.is_array())
        return "";
    const auto entry = std::find_if(entries.begin(), entries.end(),
                                    [&](const nlohmann::json &e) { return e.value("file", "") == placeholder; });
    std::ifstream link_file(dir + "/CMakeFiles/exercicio1.dir/link.txt");
    std::string link((std::istreambuf_iterator<char>(link_file)), std::istreambuf_iterator<char>());
    if (entry == entries.end() || link.empty())
        return "";
    std::string compile = entry->value("command", "");
    const std::string input = " -c " + placeholder;
    const auto o = compile.find(" -o "), c = compile.rfind(input);
    if (o == std::string::npos || c == std::string::npos || c + input.size() != compile.size())
        return "";
    const auto object_end = compile.find(' ', o + 4);
    const std::string object = compile.substr(o + 4, object_end - o - 4);
    if (link.find(" " + object + " ") == std::string::npos)
        return "";
    compile.replace(c, input.size(), " -c \"$1\"");
    compile.replace(o + 4, object.size(), "main.o");
    replace_all(link, " " + object + " ", " main.o ");
    link.erase(link.find_last_not_of(" \n") + 1);
    // The compiler by its own path: the sandbox has no /etc/alternatives,
    // through which /usr/bin/c++ leads to it.
    for (std::string *command : {&compile, &link}) {
        const auto end = command->find(' ');
        std::error_code error;
        const auto compiler = std::filesystem::canonical(command->substr(0, end), error);
        if (!error)
            command->replace(0, end, compiler.string());
    }
    return compile + " && " + link;
}

// A configure for each kind of source among the submissions', side by side.
static std::map<std::string, Recipe> configure_recipes(const std::vector<Submission> &submissions)
{
    namespace fs = std::filesystem;
    std::map<std::string, Recipe> recipes;
    for (const auto &s : submissions)
        if (s.from_source && s.checked())
            recipes[fs::path(s.path).extension().string()];
    std::vector<Run> runs;
    for (auto &[extension, recipe] : recipes) {
        const std::string dir = sandbox_scratch() + "/configure" + extension;
        const std::string placeholder = (fs::path(dir) / ("main" + extension)).string();
        fs::create_directories(dir);
        const std::ofstream empty(placeholder);
        Run run;
        run.spawn.argv = {CMAKE_COMMAND_PATH,
                          "-S",
                          PROJECT_ROOT,
                          "-B",
                          dir,
                          "-DEXERCICIO1_MAIN_SOURCE=" + placeholder,
                          std::string("-DCMAKE_C_FLAGS=") + traceable,
                          std::string("-DCMAKE_CXX_FLAGS=") + traceable};
        run.spawn.env = {{"LC_ALL", "C"}, {"LANGUAGE", std::nullopt}};
        run.timeout = build_timeout;
        run.done = [&recipe = recipe, dir, placeholder](const std::optional<ExitStatus> &status,
                                                        const std::string &output, bool) {
            recipe.status = status;
            recipe.log = output;
            if (status && status->exited_with(0))
                recipe.commands = recipe_commands(dir, placeholder);
        };
        runs.push_back(std::move(run));
    }
    run_all(runs, cpus());
    return recipes;
}

// How a build ended: its status, or none if it ran out of time; what it
// printed; whether a busy machine held it back.
struct BuildEnd {
    std::optional<ExitStatus> status;
    std::string output;
    bool held_back;
};

// The program that a build made of the copy `source` in `built`, or why
// there is none; its log beside the submission's page.
static Build judged(const Submission &s, const std::string &out, const std::string &built, const std::string &source,
                    const BuildEnd &end)
{
    namespace fs = std::filesystem;
    const auto &status = end.status;
    Build made;
    made.compile_log = "compile.log";
    made.source = source;
    const std::string log = s.dir(out) + "/" + made.compile_log;
    // As the student reads it: their file by the name they gave it, and no
    // folder of the build's.
    std::string said = end.output;
    replace_all(said, source, s.given);
    replace_all(said, std::filesystem::path(source).parent_path().string() + "/", "");
    std::ofstream(log) << said;
    if (!status && end.held_back) {
        made.stop.checker_error = format(_("the machine was too busy to build it within %lld s; the "
                                           "compiler's messages: %s"),
                                         static_cast<long long>(build_timeout.count()), log.c_str());
    } else if (!status) {
        // The log's place is the reports' to say: a student's page
        // links it, a server's path means nothing to them.
        made.stop.unusable = format(_("did not compile within %lld s"), static_cast<long long>(build_timeout.count()));
    } else if (end.output.find("CPU time limit exceeded") != std::string::npos) {
        // The compiler, stopped at its bound (SIGXCPU), whose driver says so.
        made.stop.unusable = format(_("did not compile within %lld s of CPU time: the compiler was stopped there"),
                                    static_cast<long long>(build_cpu_seconds));
    } else if (holds_any(end.output, {"Killed signal terminated program", "out of memory allocating",
                                      "virtual memory exhausted"})) {
        // Killed at the sandbox's bound on memory, or refused more of it.
        made.stop.unusable =
            format(_("did not compile within %lld MiB of memory: the compiler was stopped there"), memory_limit >> 20);
    } else if (status->exited_with(0)) {
        made.program = s.dir(out) + "/exercicio1";
        std::error_code error;
        fs::copy_file(built + "/exercicio1", made.program, fs::copy_options::overwrite_existing, error);
        if (error)
            made.stop.checker_error =
                format(_("cannot copy the built program to %s: %s"), made.program.c_str(), error.message().c_str());
    } else if (const auto verdict = compiler_verdict(end.output, source, s.given); !verdict.empty()) {
        made.stop.unusable = verdict;
        made.stop.cause = windows_header_cause(end.output, source, s.given);
    } else {
        made.stop.checker_error =
            format(_("the build failed before the compiler read the file (%s): %s; the whole log: %s"),
                   status->describe().c_str(), what_went_wrong(end.output).c_str(), log.c_str());
    }
    return made;
}

void build_sources(std::vector<Submission> &submissions, const std::string &out, bool sandboxed)
{
    namespace fs = std::filesystem;
    const auto recipes = configure_recipes(submissions);
    std::vector<Run> runs;
    for (auto &s : submissions) {
        if (!s.from_source || !s.checked())
            continue;
        const Recipe &recipe = recipes.at(fs::path(s.path).extension().string());
        if (recipe.commands.empty()) {
            Build made;
            made.stop.checker_error = format(_("the build failed before the compiler read the file (%s): %s"),
                                             recipe.status ? recipe.status->describe().c_str() : _("out of time"),
                                             what_went_wrong(recipe.log).c_str());
            s.build = made;
            continue;
        }
        // Where the program goes: a folder of the sandbox's user, as the
        // caller's own may be out of its reach (a private home is).
        const std::string built = sandbox_scratch() + "/build-" + s.name;
        fs::create_directory(built);
        const SandboxUser user = sandbox_user_of(s.sandbox_id);
        give_to_sandbox(built, user);
        // Built from a copy, in a folder that holds nothing else of the
        // student's; the compiler's messages say the given name again.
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
        const std::string script = R"(b=${2:-${TMPDIR:-/tmp}/build}; mkdir -p "$b" && cd "$b" && )" + recipe.commands +
                                   R"( && cp exercicio1 "$3/")";
        Run run;
        run.spawn.argv = {"/bin/sh", "-c", script, "build", source, build, built};
        // The compiler's messages in English, which its verdict is read from,
        // whatever the language of the person reading make conform's.
        run.spawn.env = {{"LC_ALL", "C"}, {"LANGUAGE", std::nullopt}};
        // It sees the one source, no more.
        if (sandboxed)
            run.spawn.enclosure = contained({{}, {built}, user, build_cpu_seconds});
        run.timeout = build_timeout;
        run.done = [&s, &out, built, source](const std::optional<ExitStatus> &status, const std::string &output,
                                             bool held_back) {
            s.build = judged(s, out, built, source, {status, output, held_back});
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
