// conform-floor: the least that a full check of one program needs, each
// part once and nothing else: every desktop started, every run of the
// program that the checks make, in the sandbox, with no wait beyond its
// first frame. make bench-conform holds make conform's cost to it.
//
//   conform-floor PROGRAM
//
// EXERCICIO1_SANDBOX picks the sandbox as it does for the checks.

#include "contract.hpp"
#include "sandbox.hpp"
#include "sandbox_probe.hpp"
#include "session.hpp"
#include "tool_launches.hpp"
#include "tool_report.hpp"

#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace harness;

namespace {

struct Part {
    std::string program;
    std::vector<std::string> wrapper = {}; // apitrace's or valgrind's command, before the program
    std::map<std::string, std::optional<std::string>> env = {};
    int tool_report = -1;
};

ChildProcess &start(Session &session, const Part &part, const std::vector<std::string> &args = {})
{
    Spawn spawn;
    spawn.argv = part.wrapper;
    spawn.argv.push_back(part.program);
    spawn.argv.insert(spawn.argv.end(), args.begin(), args.end());
    spawn.env = part.env;
    spawn.tool_report = part.tool_report;
    SandboxSpec spec{{part.program}, {}};
    for (const auto &[name, value] : part.env)
        if (name == "LD_PRELOAD" && value)
            spec.read_only.push_back(*value);
    if (!part.wrapper.empty() && part.wrapper.front() == valgrind_path())
        spec.read_only.emplace_back(VALGRIND_SUPPRESSIONS);
    spawn.enclosure = contained(spec);
    return session.launch(spawn);
}

// One run: its window, its first frame, then `then` (a close, by default).
void run(Session &session, const Part &part, const std::vector<std::string> &args = {},
         const std::function<void(Session &)> &then = {})
{
    start(session, part, args);
    if (!session.find_window())
        throw std::runtime_error("no window from " + part.program);
    session.look([](const Image &i) { return !i.any(white); });
    if (then)
        then(session);
    else
        session.close_and_wait();
}

void measure(const std::string &program)
{
    const Part plain{program};
    // A window and its first frame on each desktop; the preloaded runs
    // and the other plain ones on a bare server.
    for (const auto &row : desktop_table) {
        Session on(row.id);
        run(on, plain);
    }
    Session bare;
    const Part white_points{program, {}, {{"LD_PRELOAD", WHITE_POINTS_PRELOAD}}};
    for (int i = 0; i < 2; ++i)
        run(bare, white_points, {}, [](Session &s) {
            s.x.resize(s.window, 800, 400);
            s.look([](const Image &i) { return i.width == 800; });
            s.close_and_wait();
        });
    for (int i = 0; i < 2; ++i)
        run(bare, plain);
    // The command lines: those that open the window, and those that the
    // toolkit refuses before it opens one.
    constexpr int accepted = 24, refused = 5;
    for (int i = 0; i < accepted; ++i)
        run(bare, plain);
    for (int i = 0; i < refused; ++i)
        start(bare, plain, {"-display"}).wait_for_exit(exit_timeout);
    // Without a display, twice.
    for (int i = 0; i < 2; ++i) {
        Spawn spawn;
        spawn.argv = {program};
        spawn.env = {{"DISPLAY", std::nullopt}};
        spawn.enclosure = contained({{program}, {}});
        ChildProcess(spawn).wait_for_exit(exit_timeout);
    }
    // The fault runs end it by a signal; the load run redraws it once more.
    for (int i = 0; i < 3; ++i)
        run(bare, plain, {}, [](Session &s) {
            s.program->signal(SIGTERM);
            s.program->wait_for_exit(exit_timeout);
        });
    run(bare, plain, {}, [](Session &s) {
        s.x.expose(s.window);
        s.close_and_wait();
    });
    // Two traced runs, and one under memcheck, each with its report.
    for (int i = 0; i < 2; ++i) {
        ToolReport trace(ToolReport::Kind::File);
        auto env = trace_env();
        env["LD_PRELOAD"] = trace_preloads().front();
        run(bare, {program, {}, env, trace.fd()});
    }
    ToolReport report(ToolReport::Kind::Stream);
    run(bare, {program, memcheck_command(), memcheck_env(), report.fd()}, {}, [](Session &s) {
        for (int i = 0; i < 3; ++i)
            s.x.expose(s.window);
        s.x.resize(s.window, 800, 400);
        s.look([](const Image &i) { return i.width == 800; }, std::chrono::seconds(90));
        s.close_and_wait(std::chrono::seconds(90));
    });
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: conform-floor PROGRAM\n");
        return 2;
    }
    try {
        // The sandbox binds the program by its absolute path.
        measure(std::filesystem::absolute(argv[1]).string());
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "conform-floor: %s\n", e.what());
        return 1;
    }
}
