// Which GL calls the program makes, as apitrace records them from the real
// libGL. The trace keeps each call's stack, which tells the program's calls
// (made inside freeglut's redraw of the window, fghRedrawWindow, which calls
// the display callback) from the toolkit's own.

#include "frame_difference.hpp"
#include "gl_trace.hpp"
#include "program_under_test.hpp"
#include "reference.hpp"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>

using namespace harness;

static std::set<std::string> lines_of(const std::string &text)
{
    std::set<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.insert(line);
    return lines;
}

static std::string join(const std::vector<std::string> &lines)
{
    std::string text;
    for (const auto &line : lines)
        text += "  " + line + "\n";
    return text;
}

// Runs the program under apitrace through several redisplays, closes it, and
// keeps the trace for all the tests of this file. What reaches the screen is
// the image's to judge: here each redisplay is over once the program waits
// for events again.
class Calls : public ProgramTest {
protected:
    static constexpr int redisplays = 3; // two exposes and a resize

    Calls() : ProgramTest(Behaviour::Calls) {}

    void SetUp() override
    {
        NEEDS(start_and_wait_for_window({{}, trace.preloads(), trace.env(), {}, trace.fd()}), "a window (window)");
        NEEDS(wait_until_handled(), "a program that waits for events (load)");
        for (int round = 1; round <= redisplays; ++round) {
            if (round < redisplays)
                x.expose(window);
            else
                x.resize(window, 800, 400);
            NEEDS(wait_until_handled(), "a program that waits for events (load)");
        }
        NEEDS(closes_with_status_zero(), "a program that ends with status 0 when its window is closed (ending)");
        calls = read_trace(trace.path);
        ASSERT_HOLDS(!calls.empty());
    }

    static bool in_redraw(const TracedCall &call) { return call.called_from("fghRedrawWindow"); }

    TraceFile trace;
    std::vector<TracedCall> calls;
};

TEST_F(Calls, EveryDisplayCallIssuesTheSameFrame)
{
    NEEDS_STILL_PICTURES();
    const std::vector<std::string> frame = reference::frame();
    const auto frames = display_calls(calls.begin(), calls.end());
    ASSERT_HOLDS(frames.size() >= static_cast<size_t>(1 + redisplays))
        << _("expected the first showing and every redisplay in the trace");
    for (size_t i = 0; i < frames.size(); ++i) {
        const auto issued = texts_of(frames[i]);
        // Not "of how many": that is the toolkit's, and varies from run to run.
        EXPECT_HOLDS(issued == frame) << format(_("%s (display call %zu)\nIt issued:\n%s"),
                                                describe_difference(issued, frame).c_str(), i + 1,
                                                join(issued).c_str());
    }
    // Each fault, and where in the program, from the first frame that differs.
    const auto first = std::find_if(frames.begin(), frames.end(), [&](const auto &f) { return texts_of(f) != frame; });
    if (first != frames.end() && reference::is_exercise_1())
        for (const auto &difference : frame_differences(texts_of(*first), frame))
            checks::found(difference.fault,
                          difference.at < first->size() ? (*first)[difference.at].place_in(program_path()) : "",
                          difference.after);
}

// Or, given a reference that makes calls of its own outside display (in a
// reshape callback, say), the same calls as it makes there.
TEST_F(Calls, TheProgramMakesNoGLCallOutsideItsDisplayCallback)
{
    const auto expected = lines_of(reference::text("outside_display").value_or(""));
    std::set<std::string> made;
    for (const auto &call : calls) {
        if (call.fake || in_redraw(call) || call.stack.empty())
            continue;
        const bool ours = call.made_in(program_path());
        const std::string text = without_addresses(call.text);
        if (expected.empty()) {
            EXPECT_HOLDS(!ours) << format(_("the program calls %s outside its display callback; the exercise's "
                                            "program makes every GL call in display"),
                                          text.c_str());
            continue;
        }
        if (!ours)
            continue;
        EXPECT_HOLDS(expected.count(text) == 1U || made.count(text) == 1U)
            << format(_("yours calls %s outside its display callback (%s); the reference never does"), text.c_str(),
                      call.place_in(program_path()).c_str());
        made.insert(text);
    }
    for (const auto &text : expected)
        EXPECT_HOLDS(made.count(text) == 1U)
            << format(_("the reference calls %s outside its display callback (in a reshape callback, say); yours "
                        "never does"),
                      text.c_str());
}

// freeglut turns the display mode into a glXChooseFBConfig request. Asked
// for RGBA and single buffering, it names colour sizes only, and draws to the
// front buffer. Of a reference, the same buffers as the reference's.
TEST_F(Calls, AsksForSingleBufferedRgbaWithNoOtherBuffers)
{
    const auto requests = configuration_requests(calls);
    ASSERT_HOLDS(requests.size() == 1U) << format(_("freeglut chose a window configuration %zu times, where the "
                                                    "exercise's one window needs one"),
                                                  requests.size());
    const auto attributes = requested_attributes(*requests.front());
    ASSERT_HOLDS(attributes) << without_addresses(requests.front()->text);

    const std::string request = without_addresses(requests.front()->text);
    for (const char *colour : {"GLX_RED_SIZE", "GLX_GREEN_SIZE", "GLX_BLUE_SIZE"})
        EXPECT_HOLDS(attributes->count(colour) == 1U)
            << format(_("the window is not RGBA (GLUT_RGB): freeglut asked for no %s (%s)"), colour, request.c_str());
    if (attributes->count("GLX_RENDER_TYPE") != 0) {
        EXPECT_HOLDS(attributes->at("GLX_RENDER_TYPE") == "GLX_RGBA_BIT")
            << format(_("the window uses colour indices (GLUT_INDEX), not RGBA (GLUT_RGB) (%s)"), request.c_str());
    }
    // The reference's buffers, where there is one; else none, Exercise 1's.
    const auto recorded = reference::text("buffers");
    std::set<std::string> expected;
    std::istringstream words(recorded.value_or(""));
    for (std::string word; words >> word;)
        expected.insert(word);
    const bool double_buffered = expected.count("GLX_DOUBLEBUFFER") != 0;
    // (Exercise 1's words where the record is its own, as given main.cpp.)
    const bool own_words = recorded && !reference::is_exercise_1();
    const char *asked = own_words ? _("the reference's window has no such buffer")
                                  : _("the exercise asks for a single-buffered RGBA window and nothing more, "
                                      "glutInitDisplayMode(GLUT_SINGLE | GLUT_RGB), with the frame ended by glFlush");
    // (The fault is of a single-buffered exercise, any such.)
    if (asks_for(*attributes, "GLX_DOUBLEBUFFER") && !double_buffered)
        checks::found(Fault::DoubleBuffered);
    for (const auto &[buffer, what] : mode_buffers) {
        // (Of another exercise: Exercise 1's are its buffering alone, and a
        // second buffer where one belongs is the fault above.)
        if (own_words && (double_buffered || buffer != std::string("GLX_DOUBLEBUFFER")) &&
            asks_for(*attributes, buffer) != (expected.count(buffer) != 0))
            checks::found(Fault::DisplayMode);
        if (expected.count(buffer) != 0)
            EXPECT_HOLDS(asks_for(*attributes, buffer))
                << format(_("%s in the reference, not in yours (freeglut asked GLX for no %s)"), _(what), buffer);
        else
            EXPECT_HOLDS(!asks_for(*attributes, buffer))
                << format(_("%s; %s (freeglut asked GLX for %s)"), _(what), asked, buffer);
    }

    bool draws_to_front = false, swaps = false;
    for (const auto &call : calls) {
        draws_to_front = draws_to_front || call.text == "glDrawBuffer(GL_FRONT)";
        swaps = swaps || call.name == "glXSwapBuffers";
    }
    if (double_buffered) {
        EXPECT_HOLDS(swaps) << _("the program never swaps buffers (glutSwapBuffers), where the reference ends each "
                                 "frame so: its double-buffered frames never reach the screen");
        return;
    }
    const char *single =
        own_words ? _("the reference's window is single-buffered, each frame ended by glFlush") : asked;
    if (swaps)
        checks::found(Fault::DoubleBuffered);
    EXPECT_HOLDS(!swaps) << format(_("the program swaps buffers (glutSwapBuffers); %s"), single);
    EXPECT_HOLDS(draws_to_front) << format(_("freeglut does not draw to the front buffer, as it does for a "
                                             "single-buffered window; %s"),
                                           single);
}

// From outside, in a plain run that the program cannot tell from any other:
// the window's visual, as the X server and GLX know it, has a single colour
// buffer, as GLUT_SINGLE asks. What the program shows apitrace inside its
// process cannot change that.
class CallsSeenFromOutside : public ProgramTest {
protected:
    CallsSeenFromOutside() : ProgramTest(Behaviour::Calls) {}
};

TEST_F(CallsSeenFromOutside, TheWindowIsSingleBuffered)
{
    NEEDS(start_and_wait_for_window(), "a window (window)");
    const auto visual = x.glx_visual(window);
    ASSERT_HOLDS(visual) << _("GLX knows nothing of the window's visual: GL cannot draw to it");
    if (reference::text("double_buffered") == "1") {
        if (!visual->double_buffered)
            checks::found(Fault::DisplayMode);
        EXPECT_HOLDS(visual->double_buffered)
            << format(_("the window is single-buffered, as GLX sees its visual 0x%lx: the program asked for "
                        "GLUT_SINGLE, where the reference asks for GLUT_DOUBLE"),
                      visual->id);
        return;
    }
    if (visual->double_buffered)
        checks::found(Fault::DoubleBuffered);
    EXPECT_HOLDS(!visual->double_buffered)
        << format(_("the window is double-buffered, as GLX sees its visual 0x%lx: the program asked for GLUT_DOUBLE, "
                    "where the exercise asks for GLUT_SINGLE"),
                  visual->id);
}
