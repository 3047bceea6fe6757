// Real input, from the XTest extension as from a keyboard and a mouse,
// changes nothing: the program registers no input callback, so it neither
// ends, nor prints, nor draws again. Seen from outside in a plain run, and
// counted in apitrace's frames.

#include "gl_trace.hpp"
#include "input_keys.hpp"
#include "program_under_test.hpp"
#include "reference.hpp"

#include <algorithm>
#include <csignal>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace harness;

// The key that ends the reference's program, and with what status; none
// for Exercise 1, which takes no notice of any.
struct EndingKey {
    std::string key;
    int status = 0;
};

static std::optional<EndingKey> ending_key()
{
    std::istringstream seen(reference::text("ends_on").value_or(""));
    EndingKey ending;
    if (!(seen >> ending.key >> ending.status))
        return std::nullopt;
    return ending;
}

// The keys pressed: all, or those before the one that ends the program.
static std::vector<std::string> keys_to_press()
{
    std::vector<std::string> keys;
    const auto ending = ending_key();
    for (const char *key : input_keys) {
        if (ending && ending->key == key)
            break;
        keys.emplace_back(key);
    }
    return keys;
}

class Input : public ProgramTest {
protected:
    Input() : ProgramTest(Behaviour::Input) {}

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
        if (printed_before.empty()) {
            EXPECT_HOLDS(printed().empty())
                << format(_("the input made the program print %s"), quoted(printed()).c_str());
        }
    }
};

// Keys, every button, the wheel and the pointer, moving across the window,
// out of it and into it again.
static void send_input(XClient &x, const Geometry &g, int side)
{
    const int inside_x = g.x + side / 2, inside_y = g.y + side / 2;
    x.move_pointer(g.x + side + 50, g.y + side + 50); // outside
    x.move_pointer(inside_x, inside_y);               // enters
    for (const auto &key : keys_to_press())
        x.press_key(key.c_str());
    for (unsigned int button = 1; button <= 5; ++button) // 4 and 5: the wheel
        x.click(button);
    for (int step = 1; step <= 20; ++step)
        x.move_pointer(inside_x + step * 5, inside_y - step * 5);
    x.move_pointer(g.x + side + 50, g.y + side + 50); // leaves
    x.move_pointer(inside_x, inside_y);               // and enters again
}

// As a person sees it, in a run like any other, with no tool in the
// program's process that it could tell: after the input and a redisplay of
// ours, the window shows what it showed, the program runs on, and it printed
// nothing. A program that never rests is judged so too.
TEST_F(Input, LeavesTheWindowAsItWasAndTheProgramRunning)
{
    NEEDS_STILL_PICTURES();
    NEEDS(start_and_wait_for_window(), "a window (window)");
    NEEDS(wait_until_handled(), "a program that handles its events (load)");
    const auto before = x.capture(window);
    const auto g = x.geometry(window);
    ASSERT_HOLDS(before && g) << _("the window could not be read");
    const std::string printed_before = program->output();

    send_input(x, *g, std::min(g->width, g->height));
    ASSERT_HOLDS(!x.take_error());
    ASSERT_NO_FATAL_FAILURE(expect_no_notice_taken(printed_before, [&] { return program->output(); }));
    const auto after = x.capture(window);
    ASSERT_HOLDS(after) << _("the window could not be read");
    // (Within the exercise's tolerance, where Mesa does not draw its scene
    // the same from frame to frame.)
    const size_t changed = reference::pixels_differing(*after, *before);
    EXPECT_HOLDS(changed == 0U) << format(
        _("the input changed the window: it was %d x %d, and is %d x %d with %zu pixels "
          "other than before %s"),
        before->width, before->height, after->width, after->height, changed, save_picture(*after).c_str());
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
}

// With apitrace, the frames: the input causes none.
TEST_F(Input, ChangesNothing)
{
    NEEDS_STILL_PICTURES();
    TraceFile trace;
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
    // A size of the test's own marks where the counting starts: freeglut's
    // reshape sets the viewport to it, and the trace records that. A resize
    // sends the program two events, ConfigureNotify and Expose; read apart,
    // they would make two frames. So they are queued while the program is
    // stopped, and it reads both at once: one frame. (The second round trip
    // makes sure the server has written them out.)
    constexpr int side = 600;
    program->signal(SIGSTOP);
    ASSERT_HOLDS(wait_until([&] { return program->stopped(); }, exit_timeout));
    x.resize(window, side, side);
    ASSERT_HOLDS(!x.take_error());
    program->signal(SIGCONT);
    NEEDS(wait_until_handled(frame_timeout, true), "a program that waits for events (load)");
    const auto g = x.geometry(window);
    ASSERT_HOLDS(g);
    send_input(x, *g, side);
    ASSERT_HOLDS(!x.take_error());
    ASSERT_NO_FATAL_FAILURE(
        expect_no_notice_taken(printed_before, [&] { return TraceFile::program_output(program->output()); }));
    // How it ends is the ending's to judge.
    NEEDS(closes_with_status_zero(), "a program that ends with status 0 when its window is closed (ending)");

    // Since the marker: the resize's frame and the expose's, nothing else.
    const auto calls = read_trace(trace.path);
    const std::string marker = "glViewport(0, 0, " + std::to_string(side) + ", " + std::to_string(side) + ")";
    const auto at = std::find_if(calls.begin(), calls.end(), [&](const TracedCall &c) { return c.text == marker; });
    // The toolkit's own viewport after a resize is the geometry's to judge.
    NEEDS(at != calls.end() ? ::testing::AssertionSuccess()
                            : ::testing::AssertionFailure() << format(_("no %s in the trace"), marker.c_str()),
          "the toolkit's viewport after a resize (geometry)");
    const size_t frames = display_calls(at, calls.end()).size();
    EXPECT_HOLDS(frames == 2U) << format(_("%zu display calls since the resize, where 2 belong (the resize's and the "
                                           "expose's): the input caused the rest"),
                                         frames);
}
