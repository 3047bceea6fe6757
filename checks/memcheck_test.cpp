// The program under valgrind's memcheck, from start, through redisplays and a
// resize, to a close of its window: no memory error, and no leak, in our
// code. A block lost in one frame is only lost once the next frame has
// dropped it, so the run draws several.

#include "memcheck_report.hpp"
#include "proc.hpp"
#include "program_under_test.hpp"
#include "tool_launches.hpp"
#include "tool_report.hpp"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

using namespace harness;

// Under valgrind, a frame takes many times as long.
constexpr auto valgrind_timeout = std::chrono::seconds(90);
// What memcheck's report says against the run, in a line and the stack
// of its first error; empty where it found nothing.
static std::string findings(const std::optional<MemcheckReport> &report, const ExitStatus &status)
{
    if (!report)
        return format(_("memcheck's report is not whole: the program ended outside memcheck (%s)"),
                      status.describe().c_str());
    if (!report->finished)
        return format(_("memcheck did not see the program to its end: the program left it before its leak check, "
                        "as by starting another program in its place (%s)"),
                      status.describe().c_str());
    if (report->errors.empty())
        return status.exited_with(0) ? ""
                                     : format(_("the program ended with %s under memcheck"), status.describe().c_str());
    const MemcheckError &first = report->errors.front();
    // A leak in words of our own, from its numbers; other errors in
    // valgrind's, which are English.
    std::string said;
    if (first.is_leak() && !first.leaked_bytes.empty() && !first.leaked_blocks.empty())
        said = format(ngettext("memory is lost: %s bytes in %s block, definitely lost",
                               "memory is lost: %s bytes in %s blocks, definitely lost",
                               std::strtoul(first.leaked_blocks.c_str(), nullptr, 10)),
                      first.leaked_bytes.c_str(), first.leaked_blocks.c_str());
    else
        said = format(first.is_leak() ? _("memory is lost: %s") : _("memcheck reports: %s"), first.what.c_str());
    if (report->errors.size() > 1)
        said += format(_(" (and %zu more)"), report->errors.size() - 1);
    // (valgrind's own words, as its stacks: "at", "by".)
    for (size_t i = 0; i < first.frames.size() && i < 12; ++i)
        said += std::string(i == 0 ? "\n   at " : "\n   by ") + first.frames[i];
    return said;
}

// valgrind's own words, where it failed before the program ran (as while
// the machine's C library is being upgraded): the machine's trouble, never
// the program's.
static std::optional<std::string> valgrind_failed_to_start(const std::string &output)
{
    // (Or valgrind could not be run at all: "PATH: No such file or directory".)
    if (const auto at = output.find(valgrind_path() + ": ");
        at == 0 || (at != std::string::npos && output[at - 1] == '\n'))
        return output.substr(at, output.find('\n', at) - at);
    for (const char *said : {"Fatal error at startup", "failed to start tool"}) {
        const auto at = output.find(said);
        if (at == std::string::npos)
            continue;
        const auto line = output.rfind('\n', at);
        const auto from = line == std::string::npos ? 0 : line + 1;
        if (output.compare(from, 9, "valgrind:") == 0)
            return output.substr(from, output.find("\n\n", from) - from);
    }
    return std::nullopt;
}

class Memcheck : public ProgramTest {
protected:
    Memcheck() : ProgramTest(Behaviour::Memory) {}

    // Starts the program under memcheck, its report in `report`; where
    // valgrind itself fails to start, tries again a few times, each after a
    // longer pause, and then says it is the checker's trouble, in valgrind's
    // words. Words alike from a program that valgrind did start (its XML
    // says the program ran) are the program's own.
    ::testing::AssertionResult start_under_memcheck(std::unique_ptr<ToolReport> &report)
    {
        constexpr int most_starts = 3;
        auto pause = std::chrono::milliseconds(500);
        for (int start = 1;; ++start) {
            report = std::make_unique<ToolReport>(ToolReport::Kind::Stream);
            const Launch launch{{}, {}, memcheck_env(), memcheck_command(), report->fd()};
            auto started = start_and_wait_for_window(launch, valgrind_timeout);
            const auto failed = started ? std::nullopt : valgrind_failed_to_start(program->output());
            if (!failed)
                return started;
            end_run();
            if (report->text().find("<state>RUNNING</state>") != std::string::npos)
                return started;
            if (start == most_starts) {
                checks::checker_error(format(_("valgrind did not start, %d times: %s"), start, failed->c_str()));
                return ::testing::AssertionFailure() << *failed;
            }
            std::this_thread::sleep_for(pause);
            pause *= 2;
        }
    }
};

TEST_F(Memcheck, FindsNothingFromStartToClose)
{
#ifdef EXERCICIO1_SANITIZED
    NOT_CHECKED("valgrind cannot run a sanitizer build");
#endif
    std::unique_ptr<ToolReport> report;
    const auto started = start_under_memcheck(report);
    ASSERT_HOLDS(started || !checks::has_checker_error()) << started.message();
    NEEDS(started, "a window (window)"); // NOLINT(performance-unnecessary-copy-initialization): the macro keeps a copy
    NEEDS(wait_until_handled(valgrind_timeout), "a program that waits for events (load)");
    for (int round = 1; round <= 3; ++round) {
        x.expose(window);
        NEEDS(wait_until_handled(valgrind_timeout), "a program that waits for events (load)");
    }
    x.resize(window, 800, 400);
    NEEDS(wait_until_handled(valgrind_timeout), "a program that waits for events (load)");
    const auto status = close_and_wait(valgrind_timeout);
    ASSERT_HOLDS(status) << format(_("still running under valgrind %d s after the window was closed"),
                                   static_cast<int>(valgrind_timeout.count()));
    const std::string said = findings(read_memcheck_report(report->text()), *status);
    EXPECT_HOLDS(said.empty()) << said;
}

// The same in a plain run, with no tool that the program could tell: its
// data, from /proc, stays flat over many frames.
// Each frame is seen: the window, made small, painted white from outside,
// then drawn over by the program.
TEST_F(Memcheck, StaysFlatOverManyFramesInAPlainRun)
{
#ifdef EXERCICIO1_SANITIZED
    NOT_CHECKED("AddressSanitizer keeps freed memory in quarantine, so resident memory grows by design");
#endif
    constexpr int warm_up = 50, frames = 300;
    // libX11 keeps the entries of its event queue for reuse, which a flood
    // of events to a busy program raises by up to ~1.5 MiB once; a block of
    // 16 KiB lost each frame is 4.7 MiB. Smaller losses are memcheck's.
    constexpr long most_growth = 4L * 1024 * 1024;
    NEEDS(start_and_wait_for_window(), "a window (window)");
    // Small, so that each frame is quickly read back: a loss in a frame is
    // the same at any size.
    x.resize(window, 32, 32);
    NEEDS(wait_until_handled(), "a program that handles its events (load)");
    const auto frame = [&] {
        x.paint(window, white);
        x.expose(window);
        return look([](const Image &i) { return !i.all(white); }).has_value() && program->running();
    };
    for (int i = 0; i < warm_up; ++i)
        NEEDS(::testing::AssertionResult(frame()), "a frame on screen after each redisplay (image)");
    const long before = data_bytes_of(program->pid());
    for (int i = 0; i < frames; ++i)
        NEEDS(::testing::AssertionResult(frame()), "a frame on screen after each redisplay (image)");
    const long after = data_bytes_of(program->pid());
    EXPECT_HOLDS(after - before <= most_growth)
        << format(_("its memory grew by %ld KiB over %d frames, more than %ld KiB, as a block lost in each frame "
                    "makes it (from %ld KiB to %ld KiB of data)"),
                  (after - before) / 1024, frames, most_growth / 1024, before / 1024, after / 1024);
}
