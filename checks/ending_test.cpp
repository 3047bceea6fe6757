// How a run ends: by the window's close button, by the event loop returning
// to main, or at once when there is no display to open.

#include "program_under_test.hpp"

using namespace harness;

class Ending : public ProgramTest {
protected:
    Ending() : ProgramTest(Behaviour::Ending) {}
};

// The close button's message, on every desktop.
class EndingOnDesktop : public DesktopTest {
protected:
    EndingOnDesktop() : DesktopTest(Behaviour::Ending) {}
};

TEST_P(EndingOnDesktop, ClosingTheWindowEndsTheProcessWithStatusZero)
{
    NEEDS(start_and_wait_for_window(), "a window (window)");
    NEEDS(wait_until_handled(), "a program that waits for events (load)");
    EXPECT_HOLDS(closes_with_status_zero());
}

INSTANTIATE_TEST_SUITE_P(Desktops, EndingOnDesktop, ::testing::ValuesIn(every_desktop), desktop_test_name);

// freeglut's default on close is exit(); the preload makes the loop return
// instead, so this is main's own `return 0`.
TEST_F(Ending, WhenTheEventLoopReturnsMainReturnsZero)
{
    NEEDS(start_and_wait_for_window({{}, {LOOP_RETURNS_PRELOAD}, {}}), "a window (window)");
    NEEDS(wait_until_handled(), "a program that waits for events (load)");
    EXPECT_HOLDS(closes_with_status_zero());
    EXPECT_HOLDS(printed_on_stderr(program->stderr_text(), "glutMainLoop returned\n"));
}

struct NoDisplay {
    const char *name;
    std::optional<std::string> display; // nothing: DISPLAY unset

    friend void PrintTo(const NoDisplay &c, std::ostream *os) { *os << c.name; }
};

class WithoutDisplay : public ::testing::TestWithParam<NoDisplay> {
protected:
    WithoutDisplay() { declare_check(Behaviour::Ending); }
};

TEST_P(WithoutDisplay, TheToolkitSaysSoAndTheRunFailsAtOnce)
{
    Spawn spawn;
    spawn.argv = {program_path()};
    spawn.env = program_environment();
    spawn.env["DISPLAY"] = GetParam().display;
    contain(spawn);
    ChildProcess program(spawn);
    const auto status = program.wait_for_exit(exit_timeout);
    note_sandbox_failure(program);
    ASSERT_HOLDS(status) << format(_("still running %d s later"), static_cast<int>(exit_timeout.count()));
    EXPECT_HOLDS(!status->signaled) << status->describe();
    EXPECT_HOLDS(status->code != 0) << _(
        "with no display to open, the run ended with exit status 0, where the toolkit ends "
        "it with a failure status");
    EXPECT_HOLDS(printed_on_stderr(
        program.stderr_text(), toolkit_message("failed to open display '" + GetParam().display.value_or("") + "'")));
}

INSTANTIATE_TEST_SUITE_P(Cases, WithoutDisplay,
                         ::testing::Values(NoDisplay{"Unset", std::nullopt}, NoDisplay{"Empty", ""}),
                         [](const auto &info) { return std::string(info.param.name); });
