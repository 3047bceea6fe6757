// Real input, from the XTest extension as from a keyboard and a mouse,
// changes nothing: the program registers no input callback, so it neither
// ends, nor prints, nor draws again. Seen from outside in a plain run, and
// counted in apitrace's frames.

#include "gl_trace.hpp"
#include "input_run.hpp"
#include "program_under_test.hpp"
#include "reference.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace harness;

class Input : public InputTest {
protected:
    // After the input, one redisplay of the test's own, queued behind it:
    // the program handles it and runs on, and where it had printed nothing
    // (`printed_before`), `printed` says it still has not.
    void expect_no_notice_taken(const std::string &printed_before, const std::function<std::string()> &printed)
    {
        x.expose(window);
        const auto handled = wait_until_handled();
        ASSERT_HOLDS(program->running()) << format(_("the input ended the program (%s)"),
                                                   program->poll()->describe().c_str());
        EXPECT_HOLDS(handled); // NOLINT(performance-unnecessary-copy-initialization): the macro keeps a copy
        // (What a reference prints on the input, a student's may print too.)
        if (printed_before.empty() && reference::text("input_prints") != "1") {
            EXPECT_HOLDS(printed().empty())
                << format(_("the input made the program print %s"), quoted(printed()).c_str());
        }
    }
};

// As a person sees it, in a run like any other, with no tool in the
// program's process that it could tell: after the input and a redisplay of
// ours, the window shows what it showed, the program runs on, and it printed
// nothing. A program that never rests is judged so too.
TEST_F(Input, LeavesTheWindowAsItWasAndTheProgramRunning)
{
    if (reference::input())
        return; // the exercise's own, which InputSteps plays
    NEEDS_STILL_PICTURES();
    NEEDS(start_and_wait_for_window(), "a window (window)");
    NEEDS(wait_until_handled(), "a program that handles its events (load)");
    const auto before = x.capture(window);
    const auto g = x.geometry(window);
    ASSERT_HOLDS(before && g) << _("the window could not be read");
    const std::string printed_before = program->output();

    send_input(x, *g, std::min(g->width, g->height));
    ASSERT_HOLDS(!x.take_error());
    // Of a reference that the input changes, what it showed after the same
    // input, before any redisplay of ours: a program that changes what it
    // would draw, and never asks to draw it, shows it only then.
    const auto left_out = reference::left_out("Input-after");
    const bool input_changes_it = reference::picture("Input-after").has_value();
    if (input_changes_it) {
        NEEDS(wait_until_handled(), "a program that handles its events (load)");
        const auto as_reference = wait_until_as_reference("Input-after");
        EXPECT_HOLDS(as_reference ? as_reference
                                  : ::testing::AssertionFailure()
                                        << format(_("after the input (keys, clicks, the wheel and the pointer's "
                                                    "motion), %s"),
                                                  as_reference.message()));
    }
    ASSERT_NO_FATAL_FAILURE(expect_no_notice_taken(printed_before, [&] { return program->output(); }));
    if (!input_changes_it && !left_out) {
        const auto after = x.capture(window);
        ASSERT_HOLDS(after) << _("the window could not be read");
        // (Within the exercise's tolerance, where Mesa does not draw its
        // scene the same from frame to frame.)
        const size_t changed = reference::pixels_differing(*after, *before);
        EXPECT_HOLDS(changed == 0U) << format(
            _("the input changed the window: it was %d x %d, and is %d x %d with %zu pixels "
              "other than before %s"),
            before->width, before->height, after->width, after->height, changed, save_picture(*after).c_str());
    }
    // Given a reference that ends on a key, that key ends the program too,
    // with the same status (and, above, no key before it did).
    if (const auto ending = ending_key()) {
        x.press_key(ending->key.c_str());
        const auto status = program->wait_for_exit(exit_timeout);
        ASSERT_HOLDS(status) << format(_("the reference ends on %s; yours goes on"), ending->key.c_str());
        EXPECT_HOLDS(status->exited_with(ending->status))
            << format(_("on %s, the reference ends with status %d; yours %s"), ending->key.c_str(), ending->status,
                      status->describe().c_str());
    }
    if (left_out && !HasFailure())
        tell_left_out(
            {format(_("after the input (keys, clicks, the wheel and the pointer's motion), %s"), left_out->c_str())});
}

// With apitrace, the frames: the input causes none.
TEST_F(Input, ChangesNothing)
{
    if (reference::input())
        return;
    NEEDS_STILL_PICTURES();
    TraceFile trace;
    ASSERT_TRUE(tracer_present());
    NEEDS(start_and_wait_for_window({{}, trace.preloads(), trace.env(), {}, trace.fd()}), "a window (window)");
    // A program that never rests draws without end: its frames tell nothing
    // of its input, which the plain run above judges.
    const bool rests = wait_until_handled(frame_timeout, true);
    if (!rests && program->running())
        return;
    NEEDS(still_running(), "a program that waits for events (load)");
    // What a program prints of its own is the output's to judge; here, only
    // what the input made it print.
    const std::string printed_before = TraceFile::program_output(program->output());
    ASSERT_HOLDS(resize_for_counting());
    NEEDS(wait_until_handled(frame_timeout, true), "a program that waits for events (load)");
    const auto g = x.geometry(window);
    ASSERT_HOLDS(g);
    send_input(x, *g, counted_side);
    ASSERT_HOLDS(!x.take_error());
    // The input's own frames before the expose's: freeglut draws a redisplay
    // posted on a click and an expose that comes with it as one frame, where
    // a busy machine hands it both at once. (Whether it handled them is
    // judged with the expose's.)
    static_cast<void>(wait_until_handled());
    ASSERT_NO_FATAL_FAILURE(
        expect_no_notice_taken(printed_before, [&] { return TraceFile::program_output(program->output()); }));
    // How it ends is the ending's to judge.
    NEEDS(closes_with_status_zero(), "a program that ends with status 0 when its window is closed (ending)");

    // Since the marker: the resize's frame and the expose's, nothing else.
    const auto frames_seen = frames_since_marker(read_trace(trace.path));
    // The toolkit's own viewport after a resize is the geometry's to judge.
    NEEDS(frames_seen ? ::testing::AssertionSuccess()
                      : ::testing::AssertionFailure() << format(_("no %s in the trace"), counting_marker().c_str()),
          "the toolkit's viewport after a resize (geometry)");
    const size_t frames = *frames_seen;
    // Of another exercise, how often its program draws on the input is no
    // contract: freeglut draws a redisplay that it asked for and an expose
    // that comes with it as one frame or two, as the machine hands them
    // over. What a person sees after it, the plain run above judges.
    if (!reference::is_exercise_1())
        return;
    EXPECT_HOLDS(frames == 2U) << format(_("%zu display calls since the resize, where 2 belong (the resize's and the "
                                           "expose's): the input caused the rest"),
                                         frames);
}
