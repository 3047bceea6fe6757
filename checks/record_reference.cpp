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
// the X server and the manager have drawn it: only once all of them rest,
// which on a loaded machine can be long after the program's last frame.
static bool never(const Image & /*image*/)
{
    return false;
}

// A picture after the same in each of two runs: the first, where they
// agree within the exercise's tolerance; else it is left out of the
// contract, with why.
static void keep_if_alike(const std::string &name, const std::optional<Image> &first,
                          const std::optional<Image> &second)
{
    if (!first || !second) {
        reference::record(name + "-left_out", _("the reference did not show it in both runs"));
        return;
    }
    if (const size_t apart = reference::pixels_differing(*first, *second); apart != 0)
        reference::record(name + "-left_out",
                          format(_("the reference itself showed two pictures after it, %zu pixels apart"), apart));
    else
        reference::record(name, *first);
}

// Whether the reference's pictures move with its clock, on the checks'
// driven clock, which stands still until it is moved: at each of the
// moments, in two runs. First of all, for every run after it is on that
// clock where they do.
class RecordClock : public ProgramTest {
protected:
    RecordClock() : ProgramTest(Behaviour::Image) {}

    // What the window shows once the program has drawn the moment: at its
    // rest, or, of one that never rests, as it goes on drawing.
    std::optional<Image> shown(bool never_rests) { return never_rests ? x.capture(window) : look(never); }
};

TEST_F(RecordClock, AtEachMoment)
{
    bool never_rests = false, idle = false, moves_with_the_clock = false, moves_still = false;
    std::vector<std::optional<Image>> runs[2];
    // The second run traced, for each moment's frame.
    TraceFile trace;
    std::vector<std::string> traced_preloads = TraceFile::preloads();
    traced_preloads.push_back(driven_clock_preload());
    for (auto &seen : runs) {
        end_run();
        const bool second = &seen == &runs[1];
        ASSERT_HOLDS(start_and_wait_for_window(second ? Launch{{}, traced_preloads, TraceFile::env(), {}, trace.fd()}
                                                      : Launch{{}, {driven_clock_preload()}, {}}));
        // One that never rests, on a clock that stands still, redraws
        // without end (its display asks for a redisplay).
        if (&seen == &runs[0])
            never_rests = !wait_until_handled(frame_timeout, true);
        ASSERT_HOLDS(wait_until_handled());
        const auto first = shown(never_rests);
        ASSERT_HOLDS(first) << _("the window could not be read");
        for (const long ms : reference::moments) {
            x.move_clock(window, ms);
            ASSERT_HOLDS(wait_until_handled());
            seen.push_back(shown(never_rests));
            moves_with_the_clock =
                moves_with_the_clock || (seen.back() && reference::pixels_differing(*seen.back(), *first) != 0);
        }
        // An idle function, which the clock calls once a move, spins on
        // any other.
        idle = idle || x.cardinal_property(window, driven_clock::idle_property) == std::vector<long>{1};
        // With the clock still: its idle function once more, a redisplay,
        // and whatever else it draws.
        x.move_clock(window, reference::moments.back());
        x.expose(window);
        ASSERT_HOLDS(wait_until_handled());
        const auto again = shown(never_rests);
        moves_still = moves_still || !again || !seen.back() || reference::pixels_differing(*again, *seen.back()) != 0;
    }
    // (One that does not end with status 0 has its frames told of no moment.)
    const bool closed = closes_with_status_zero();
    end_run();
    reference::record("busy", never_rests ? "1" : "0");
    reference::record("idle", idle ? "1" : "0");
    // One that moves with no time passing has no picture of its own at a
    // moment: it counts frames, and its frames come as the machine lets.
    reference::record("animated", moves_still ? "1" : "0");
    const bool driven = moves_with_the_clock && !moves_still;
    reference::record("clock", driven ? "1" : "0");
    if (!driven)
        return;
    for (size_t i = 0; i < reference::moments.size(); ++i)
        keep_if_alike(reference::moment_name(reference::moments[i]), runs[0][i], runs[1][i]);
    if (closed)
        reference::record_trace(read_trace(trace.path), "moment_calls");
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
    const auto first = look(never);
    ASSERT_HOLDS(first) << _("the window could not be read");
    reference::record(desktop + "-first", *first);
    for (const auto &redisplay : redisplays) {
        for (int round = 1; round <= redisplay_rounds; ++round) {
            x.paint(window, white);
            redisplay.trigger(x, window, round);
            ASSERT_HOLDS(wait_until_handled());
            const auto seen = look(never);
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
    if (reference::input())
        GTEST_SKIP() << "the notes give the exercise's input";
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

// The checks' own input, where the notes give none, in two runs: what it
// shows after it before any redisplay of ours (where it changed anything),
// and whether it printed.
TEST_F(RecordInput, WhatItShowsAfterIt)
{
    if (reference::animated())
        GTEST_SKIP() << "the reference never rests";
    if (reference::input())
        GTEST_SKIP() << "the notes give the exercise's input";
    std::optional<Image> after[2];
    bool changed = false, printed = false;
    for (auto &seen : after) {
        end_run();
        ASSERT_HOLDS(start_and_wait_for_window());
        ASSERT_HOLDS(wait_until_handled());
        const auto before = look(never);
        const auto g = x.geometry(window);
        ASSERT_HOLDS(before && g) << _("the window could not be read");
        const std::string printed_before = program->output();
        send_input(x, *g, std::min(g->width, g->height));
        ASSERT_HOLDS(wait_until_handled());
        ASSERT_HOLDS(program->running()) << format(_("the input ended the reference before its ending key (%s)"),
                                                   program->poll()->describe().c_str());
        seen = look(never);
        ASSERT_HOLDS(seen) << _("the window could not be read");
        // Only a picture that the input changed is the contract: one that
        // it left as it was says that a program takes no notice, whatever
        // it shows.
        changed = changed || reference::pixels_differing(*seen, *before) != 0;
        x.expose(window);
        ASSERT_HOLDS(wait_until_handled());
        printed = printed || program->output() != printed_before;
    }
    if (changed)
        keep_if_alike("Input-after", after[0], after[1]);
    reference::record("input_prints", printed ? "1" : "0");
}

// The exercise's own steps, in two runs: the picture after each step that
// the notes compare.
TEST_F(RecordInput, AfterEachStep)
{
    const auto input = reference::input();
    if (!input || input->steps.empty())
        GTEST_SKIP() << "the notes give no steps";
    if (reference::animated())
        GTEST_SKIP() << "the reference never rests";
    const auto &steps = input->steps;
    std::vector<std::optional<Image>> runs[2];
    for (auto &seen : runs) {
        end_run();
        ASSERT_HOLDS(start_and_wait_for_window());
        point_into(x, window);
        ASSERT_HOLDS(wait_until_handled());
        for (size_t i = 0; i < steps.size(); ++i) {
            play(x, window, steps[i]);
            ASSERT_HOLDS(!x.take_error()) << format(_("the X server refused step %zu"), i + 1);
            ASSERT_HOLDS(wait_until_handled());
            ASSERT_HOLDS(program->running()) << format(_("step %zu (%s) ended the reference (%s)"), i + 1,
                                                       describe(steps[i]).c_str(), program->poll()->describe().c_str());
            seen.push_back(steps[i].compare ? look(never) : std::nullopt);
        }
    }
    for (size_t i = 0; i < steps.size(); ++i)
        if (steps[i].compare)
            keep_if_alike("Step-" + std::to_string(i + 1), runs[0][i], runs[1][i]);
}

// Each key that the notes say ends it, twice, each time in a run of its
// own: the status it ends with.
TEST_F(RecordInput, EachEndingKey)
{
    const auto input = reference::input();
    if (!input)
        GTEST_SKIP() << "the notes give no input";
    for (const auto &key : input->ending_keys) {
        int statuses[2] = {};
        for (int &code : statuses) {
            end_run();
            ASSERT_HOLDS(start_and_wait_for_window());
            point_into(x, window);
            ASSERT_HOLDS(wait_until_handled());
            x.press_key(key.c_str());
            const auto status = program->wait_for_exit(exit_timeout);
            ASSERT_HOLDS(status) << format(_("the notes say that %s ends the reference, and it goes on"), key.c_str());
            ASSERT_HOLDS(!status->signaled)
                << format(_("the key %s ended the reference: %s"), key.c_str(), status->describe().c_str());
            code = status->code;
        }
        if (statuses[0] == statuses[1])
            reference::record("ends-" + key, std::to_string(statuses[0]));
        else
            reference::record("ends-" + key + "-left_out",
                              format(_("the reference itself ended with status %d in one run and %d in another"),
                                     statuses[0], statuses[1]));
    }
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
    const auto seen = look(never);
    ASSERT_HOLDS(seen) << _("the window could not be read");
    reference::record(std::string(name_of(DesktopKind::Openbox)) + "-" + GetParam().name, *seen);
}

INSTANTIATE_TEST_SUITE_P(Actions, RecordManagerActions, ::testing::ValuesIn(manager_actions),
                         [](const auto &info) { return std::string(info.param.name); });
