// The program has no messages of its own: it prints nothing, at start, in
// its frames, or at its end. (What the toolkit says of a missing display is
// the ending's to judge.)

#include "program_under_test.hpp"

using namespace harness;

class Output : public ProgramTest {
protected:
    Output() : ProgramTest(Behaviour::Output) {}

    // Fails where the program has printed more since `before` bytes.
    ::testing::AssertionResult printed_nothing_since(size_t &before, const char *when)
    {
        const std::string all = program->output();
        const std::string added = all.substr(std::min(before, all.size()));
        before = all.size();
        if (added.empty())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               // TRANSLATORS: what it printed, then when: "at start", "in its frames", "by its end".
               << format(_("the program printed %s %s; the exercise's program prints nothing of its own (no printf, "
                           "puts or cout)"),
                         quoted(added).c_str(), when);
    }
};

TEST_F(Output, NothingAtStartInItsFramesOrAtItsEnd)
{
    NEEDS(start_and_wait_for_window(), "a window (window)");
    NEEDS(wait_until_handled(), "a program that handles its events (load)");
    size_t seen = 0;
    EXPECT_HOLDS(printed_nothing_since(seen, _("at start")));
    for (int frame = 0; frame < 3; ++frame) {
        x.expose(window);
        NEEDS(wait_until_handled(), "a program that handles its events (load)");
    }
    EXPECT_HOLDS(printed_nothing_since(seen, _("in its frames")));
    const auto ended = close_and_wait();
    NEEDS(ended ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << _("still running after the close"),
          "a program that ends when its window is closed (ending)");
    // (What goes to a file or a pipe waits in stdio's buffer until the end.)
    EXPECT_HOLDS(printed_nothing_since(seen, _("by its end")));
}
