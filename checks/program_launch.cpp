// How a check starts the program: which build, with what around it (Wine,
// a preload, the sandbox), and what is left of it when the check ends.

#include "program_under_test.hpp"
#include "valgrind_path.hpp"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <utility>

#include <unistd.h>

using namespace harness;

std::string program_path()
{
    const char *other = std::getenv(variable::under_test);
    return other != nullptr && *other != '\0' ? other : EXERCICIO1_BINARY;
}

bool checking_our_own_build()
{
    char ours[PATH_MAX], under_test[PATH_MAX];
    return realpath(EXERCICIO1_BINARY, ours) != nullptr && realpath(program_path().c_str(), under_test) != nullptr &&
           std::string(ours) == under_test;
}

// A Windows build of the program (make windows) runs under Wine.
static bool windows_program()
{
    const std::string path = program_path();
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".exe") == 0;
}

std::map<std::string, std::optional<std::string>> program_environment()
{
#ifdef EXERCICIO1_SANITIZED
    // ASan wants its runtime first among the loaded libraries; a preload
    // comes before it, so that check is turned off.
    return {{"ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=1"},
            {"LSAN_OPTIONS", "suppressions=" LSAN_SUPPRESSIONS ":print_suppressions=0"},
            {"UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1"},
            {"LD_PRELOAD", MESA_SWRAST_DRI}};
#else
    return {};
#endif
}

static bool sandboxed()
{
    const char *sandbox = std::getenv(variable::sandbox);
    return sandbox != nullptr && *sandbox != '\0' && std::string(sandbox) != "0";
}

void contain(Spawn &spawn)
{
    if (!sandboxed())
        return;
    SandboxSpec spec;
    spec.read_only.push_back(program_path());
    if (const auto preload = spawn.env.find("LD_PRELOAD"); preload != spawn.env.end() && preload->second) {
        std::istringstream libraries(*preload->second);
        for (std::string library; std::getline(libraries, library, ':');)
            if (library.rfind("/usr/", 0) != 0)
                spec.read_only.push_back(library);
    }
    if (std::find(spawn.argv.begin(), spawn.argv.end(), valgrind_path()) != spawn.argv.end()) {
        spec.read_only.emplace_back(VALGRIND_SUPPRESSIONS);
        if (valgrind_path().rfind("/usr/", 0) != 0)
            spec.read_only.push_back(valgrind_path());
    }
    spawn.enclosure = contained(spec);
}

void note_sandbox_failure(const ChildProcess &process)
{
    if (const auto &failure = process.enclosure_failure()) {
        checks::checker_error(*failure);
        EXPECT_HOLDS(false) << format(_("the sandbox could not be made, so the program never ran: %s"),
                                      failure->c_str());
    }
}

void ProgramTest::TearDown()
{
    if (program)
        note_sandbox_failure(*program);
    if ((HasFailure() || IsSkipped()) && harness::held_back_by_the_machine())
        checks::held_back();
    // A manager or an X server killed under a check that did not pass
    // leaves it unjudged, the machine's trouble: it runs again.
    const std::string manager = desktop.manager_killed(),
                      killed = manager.empty() ? desktop.x_server_killed() : manager;
    if (killed.empty())
        hand_on();
    else if (HasFailure() || IsSkipped())
        checks::checker_error(killed);
#ifdef WINESERVER
    // Wine keeps a server, and a desktop process bound to this X display,
    // for whatever program of its prefix comes next; they end with the test.
    if (windows_program()) {
        program.reset();
        Spawn spawn;
        spawn.argv = {WINESERVER, "-k"};
        ChildProcess(spawn).wait_for_exit(std::chrono::seconds(10));
        spawn.argv = {WINESERVER, "-w"};
        ChildProcess(spawn).wait_for_exit(std::chrono::seconds(10));
    }
#endif
}

std::string driven_clock_preload()
{
    return DRIVEN_CLOCK_PRELOAD;
}

ChildProcess &ProgramTest::start(const Launch &launch)
{
    // The run handed on, if this check starts it the same way; else it
    // ends, and its window goes, before this check's own run starts.
    if (const auto handed = std::exchange(handed_on_, std::nullopt)) {
        if (*handed == launch && program && program->running()) {
            taken_over_ = true;
            started_ = launch;
            return *program;
        }
        program.reset();
        window = 0;
        harness::wait_until([&] { return x.client_windows().empty(); }, window_timeout);
    }
    taken_over_ = false;
    started_ = launch;
    if (program)
        note_sandbox_failure(*program);
    Spawn spawn;
    spawn.argv = launch.wrapper;
    spawn.tool_report = launch.tool_report;
    if (windows_program()) {
#ifndef WINE
        throw std::runtime_error("a Windows program needs Wine: sudo apt-get install wine wine64");
#else
        spawn.argv.emplace_back(WINE);
#endif
    }
    spawn.argv.push_back(program_path());
    spawn.argv.insert(spawn.argv.end(), launch.args.begin(), launch.args.end());
    spawn.env = program_environment();
    std::string preload = spawn.env.count("LD_PRELOAD") != 0 ? spawn.env["LD_PRELOAD"].value_or("") : "";
    std::vector<std::string> preloads = launch.preloads;
    // An animation's time is the checks' own, in every run.
    if (reference::clock_driven() &&
        std::find(preloads.begin(), preloads.end(), driven_clock_preload()) == preloads.end())
        preloads.push_back(driven_clock_preload());
    for (const auto &library : preloads)
        preload += (preload.empty() ? "" : ":") + library;
    if (!preload.empty())
        spawn.env["LD_PRELOAD"] = preload;
    for (const auto &[name, value] : launch.env)
        spawn.env[name] = value;
    // Wine's own debug channels stay quiet. (Under Wine, freeglut's Windows
    // build also says "fgPlatformInitialize: CreateDC failed, Screen size
    // info may be incorrect", as Wine's CreateDC takes no X display name;
    // Windows itself gives no such line.)
    if (windows_program())
        spawn.env["WINEDEBUG"] = "-all";
    contain(spawn);
    // A program may print without end; what a check says of it stays small.
    spawn.output_limit = program_output_limit;
    return Session::launch(spawn);
}
