// Faults from outside: the X server going away, a signal, and a close that
// arrives while redisplays are still queued.

#include "program_under_test.hpp"

#include <csignal>

using namespace harness;

class Faults : public ProgramTest {
protected:
    Faults() : ProgramTest(Behaviour::Faults) {}

    void SetUp() override
    {
        NEEDS(start_and_wait_for_window(), "a window (window)");
        NEEDS(wait_until_handled(), "a program that waits for events (load)");
    }
};

// Xlib reports the lost connection and exits; nothing may crash.
TEST_F(Faults, XServerDyingEndsTheProgramWithAFailureStatus)
{
    x.disconnect();
    desktop.kill_x_server();
    const auto status = program->wait_for_exit(exit_timeout);
    ASSERT_HOLDS(status) << format(_("still running %d s after the X server died"),
                                   static_cast<int>(exit_timeout.count()));
    EXPECT_HOLDS(!status->signaled) << status->describe() << "\n" << program->output();
    EXPECT_HOLDS(!status->core_dumped);
    EXPECT_HOLDS(status->code != 0) << _(
        "when the X server died, the program ended with exit status 0, where Xlib ends it "
        "with a failure status");
    // Xlib's handler says it so where the last read or write met EPIPE or
    // ECONNRESET, and names the error where it met another (EAGAIN, from a
    // program that was drawing as the server went).
    const std::string lost = "X connection to " + desktop.display() + " broken";
    const std::string said = program->stderr_text();
    const bool other_error = said.find("XIO:  fatal IO error") != std::string::npos &&
                             said.find("on X server \"" + desktop.display() + "\"") != std::string::npos;
    EXPECT_HOLDS(said.find(lost) != std::string::npos || other_error)
        << format(_("Xlib did not say that the connection was lost (%s); the program printed %s on stderr"),
                  quoted(lost).c_str(), quoted(program->stderr_text()).c_str());
}

TEST_F(Faults, SigtermEndsTheProgramAtOnce)
{
    program->signal(SIGTERM);
    const auto status = program->wait_for_exit(exit_timeout);
    ASSERT_HOLDS(status) << format(_("still running %d s after SIGTERM"), static_cast<int>(exit_timeout.count()));
    EXPECT_HOLDS(status->signaled && status->code == SIGTERM) << status->describe();
    EXPECT_HOLDS(!status->core_dumped);
}

TEST_F(Faults, ClosingWhileRedisplaysAreQueuedStillExitsWithStatusZero)
{
    x.expose(window, 1000);
    EXPECT_HOLDS(closes_with_status_zero());
}
