// The recorder of a teacher's reference: runs it as the checks run a
// submission, in the same sandbox, on the same desktops and with the same
// triggers, and keeps what it saw in the folder that EXERCICIO1_REFERENCE
// names (reference.hpp). What it keeps is the contract the checks then
// judge by. Each recording is a test, so that a reference that does not
// give what one needs (no window, say) is said as a check's failure is.

#include "frame_difference.hpp"
#include "frame_effect.hpp"
#include "gl_trace.hpp"
#include "input_keys.hpp"
#include "input_run.hpp"
#include "manager_actions.hpp"
#include "program_under_test.hpp"
#include "redisplays.hpp"
#include "reference.hpp"

#include <algorithm>
#include <set>
#include <string>

using namespace harness;

// What the window shows once the program has handled all it was sent and
// the X server has drawn it: two looks in a row that agree.
static std::optional<Image> settled(XClient &x, WindowId window)
{
    std::optional<Image> last = x.capture(window);
    wait_until(
        [&] {
            auto now = x.capture(window);
            const bool same = now && last && now->width == last->width && now->rows == last->rows;
            last = std::move(now);
            return same;
        },
        settle_timeout);
    return last;
}

class RecordWindow : public ProgramTest {
protected:
    RecordWindow() : ProgramTest(Behaviour::Window) {}
};

TEST_F(RecordWindow, TitleAndSize)
{
    ASSERT_HOLDS(start_and_wait_for_window());
    ASSERT_HOLDS(wait_until_handled());
    const auto title = x.text_property(window, "WM_NAME");
    const auto g = x.geometry(window);
    ASSERT_HOLDS(title && g) << _("the window could not be read");
    reference::record("title", *title);
    reference::record("size", std::to_string(g->width) + " " + std::to_string(g->height));
    const auto position = x.asked_position(window);
    reference::record("position", position ? std::to_string(position->first) + " " + std::to_string(position->second)
                                           : std::string());
    // A reference that never rests draws anew without end.
    reference::record("animated", wait_until_handled(frame_timeout, true) ? "0" : "1");
}

// Whether -geometry places the window, or the reference's own position wins
// over it (glutInitWindowPosition after glutInit does).
TEST_F(RecordWindow, WhereGeometryPutsIt)
{
    ASSERT_HOLDS(start_and_wait_for_window({{"-geometry", "+10+20"}, {}, {}}));
    ASSERT_HOLDS(wait_until_handled());
    const auto g = x.geometry(window);
    ASSERT_HOLDS(g) << _("the window could not be read");
    reference::record("geometry_places", g->x == 10 && g->y == 20 ? "1" : "0");
}

class RecordPictures : public DesktopTest {
protected:
    RecordPictures() : DesktopTest(Behaviour::Image) {}
};

// (Not of a reference that never rests: what it shows at one moment is no
// contract, and it never settles.)
TEST_P(RecordPictures, AtFirstAndAfterEachRedisplay)
{
    if (reference::animated())
        GTEST_SKIP() << "the reference never rests";
    ASSERT_HOLDS(start_and_wait_for_window());
    ASSERT_HOLDS(wait_until_handled());
    const std::string desktop = name_of(GetParam());
    const auto first = settled(x, window);
    ASSERT_HOLDS(first) << _("the window could not be read");
    reference::record(desktop + "-first", *first);
    for (const auto &redisplay : redisplays) {
        for (int round = 1; round <= redisplay_rounds; ++round) {
            x.paint(window, white);
            redisplay.trigger(x, window, round);
            ASSERT_HOLDS(wait_until_handled());
            const auto seen = settled(x, window);
            ASSERT_HOLDS(seen) << _("the window could not be read");
            reference::record(desktop + "-" + redisplay.name + "-" + std::to_string(round), *seen);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, RecordPictures, ::testing::ValuesIn(every_desktop), desktop_test_name);

class RecordCalls : public ProgramTest {
protected:
    RecordCalls() : ProgramTest(Behaviour::Calls) {}
};

// With the calls check's redisplays: two exposes and a resize.
TEST_F(RecordCalls, OfTheFirstFrameAndOutsideDisplay)
{
    TraceFile trace;
    ASSERT_HOLDS(start_and_wait_for_window({{}, trace.preloads(), trace.env(), {}, trace.fd()}));
    ASSERT_HOLDS(wait_until_handled());
    const auto visual = x.glx_visual(window);
    ASSERT_HOLDS(visual) << _("GLX knows nothing of the window's visual: GL cannot draw to it");
    reference::record("double_buffered", visual->double_buffered ? "1" : "0");
    x.expose(window);
    ASSERT_HOLDS(wait_until_handled());
    x.expose(window);
    ASSERT_HOLDS(wait_until_handled());
    x.resize(window, 800, 400);
    ASSERT_HOLDS(wait_until_handled());
    ASSERT_HOLDS(closes_with_status_zero());
    const auto calls = read_trace(trace.path);
    // The display mode, as the buffers it asks GLX for beyond RGBA colour.
    const auto requests = configuration_requests(calls);
    ASSERT_HOLDS(requests.size() == 1U) << _("expected one window configuration in the trace");
    const auto attributes = requested_attributes(*requests.front());
    ASSERT_HOLDS(attributes) << without_addresses(requests.front()->text);
    std::string buffers;
    for (const auto &buffer : mode_buffers)
        if (asks_for(*attributes, buffer.attribute))
            buffers += std::string(buffers.empty() ? "" : " ") + buffer.attribute;
    reference::record("buffers", buffers);
    const auto frames = frame_effects(calls);
    ASSERT_HOLDS(frames.size() >= 2U) << _("expected the first showing and every redisplay in the trace");
    reference::record_trace(calls);
    // Whether it draws what Exercise 1 draws, however written: then it is
    // judged as Exercise 1 is.
    const auto own_calls = reference::exercise_1_trace();
    const auto own = frame_effects(own_calls);
    const bool same = frame_differences({frames.front(), calls}, {own.front(), own_calls}, 0, true).empty() &&
                      frame_differences({frames.back(), calls}, {own.back(), own_calls}, 0, true).empty();
    reference::record("exercise_1", same ? "1" : "0");
}

class RecordKeys : public ProgramTest {
protected:
    RecordKeys() : ProgramTest(Behaviour::Input) {}
};

// One key after another, until one ends it: that key and the status it
// ends with, or "" where none does.
TEST_F(RecordKeys, UntilOneEndsIt)
{
    ASSERT_HOLDS(start_and_wait_for_window());
    ASSERT_HOLDS(wait_until_handled());
    // The keys go where the pointer is, on a desktop without a manager.
    const auto g = x.geometry(window);
    ASSERT_HOLDS(g) << _("the window could not be read");
    x.move_pointer(g->x + g->width / 2, g->y + g->height / 2);
    for (const char *key : input_keys) {
        x.press_key(key);
        const auto handled = wait_until_handled();
        if (const auto status = program->poll(); status) {
            ASSERT_HOLDS(!status->signaled)
                << format(_("the key %s ended the reference: %s"), key, status->describe().c_str());
            reference::record("ends_on", std::string(key) + " " + std::to_string(status->code));
            return;
        }
        ASSERT_HOLDS(handled); // NOLINT(performance-unnecessary-copy-initialization): the macro keeps a copy
    }
    reference::record("ends_on", "");
}

class RecordInput : public InputTest {};

// The input of the input's checks, once the keys that end the reference
// are known (above): what it shows after it, and whether it printed.
TEST_F(RecordInput, WhatItShowsAfterIt)
{
    if (reference::animated())
        GTEST_SKIP() << "the reference never rests";
    ASSERT_HOLDS(start_and_wait_for_window());
    ASSERT_HOLDS(wait_until_handled());
    const auto before = settled(x, window);
    const auto g = x.geometry(window);
    ASSERT_HOLDS(before && g) << _("the window could not be read");
    const std::string printed_before = program->output();
    send_input(x, *g, std::min(g->width, g->height));
    x.expose(window);
    ASSERT_HOLDS(wait_until_handled());
    ASSERT_HOLDS(program->running()) << format(_("the input ended the reference before its ending key (%s)"),
                                               program->poll()->describe().c_str());
    const auto seen = settled(x, window);
    ASSERT_HOLDS(seen) << _("the window could not be read");
    // Only a picture that the input changed is the contract: one that it
    // left as it was says that a program takes no notice, whatever it shows.
    if (reference::pixels_differing(*seen, *before) != 0)
        reference::record("Input-after", *seen);
    reference::record("input_prints", program->output() != printed_before ? "1" : "0");
}

// And under apitrace, how many display calls the resize that marks the
// count and the input make, where a program that takes no notice makes 2.
TEST_F(RecordInput, TheFramesItDraws)
{
    if (reference::animated())
        GTEST_SKIP() << "the reference never rests";
    TraceFile trace;
    ASSERT_HOLDS(start_and_wait_for_window({{}, trace.preloads(), trace.env(), {}, trace.fd()}));
    ASSERT_HOLDS(wait_until_handled(frame_timeout, true));
    ASSERT_HOLDS(resize_for_counting());
    ASSERT_HOLDS(wait_until_handled(frame_timeout, true));
    const auto g = x.geometry(window);
    ASSERT_HOLDS(g);
    send_input(x, *g, counted_side);
    // As the input's check counts: its frames, then the expose's.
    ASSERT_HOLDS(wait_until_handled());
    x.expose(window);
    ASSERT_HOLDS(wait_until_handled());
    ASSERT_HOLDS(closes_with_status_zero());
    const auto frames = frames_since_marker(read_trace(trace.path));
    ASSERT_HOLDS(frames) << format(_("no %s in the trace"), counting_marker().c_str());
    reference::record("input_frames", std::to_string(*frames));
}

class RecordManagerActions : public ProgramTest, public ::testing::WithParamInterface<ManagerAction> {
protected:
    RecordManagerActions() : ProgramTest(Behaviour::Image, DesktopKind::Openbox) {}
};

TEST_P(RecordManagerActions, AfterTheAction)
{
    if (reference::animated())
        GTEST_SKIP() << "the reference never rests";
    ASSERT_HOLDS(start_and_wait_for_window());
    Extents e;
    ASSERT_HOLDS(wait_until_framed(x, window, e));
    ASSERT_HOLDS(wait_until_handled());
    ASSERT_HOLDS(GetParam().act(x, window));
    ASSERT_HOLDS(wait_until_handled());
    const auto seen = settled(x, window);
    ASSERT_HOLDS(seen) << _("the window could not be read");
    reference::record(std::string(name_of(DesktopKind::Openbox)) + "-" + GetParam().name, *seen);
}

INSTANTIATE_TEST_SUITE_P(Actions, RecordManagerActions, ::testing::ValuesIn(manager_actions),
                         [](const auto &info) { return std::string(info.param.name); });
