// Which GL calls the program makes, as apitrace records them from the real
// libGL. The trace keeps each call's stack, which tells the program's calls
// (made inside freeglut's redraw of the window, fghRedrawWindow, which calls
// the display callback) from the toolkit's own.

#include "child_process.hpp"
#include "frame_difference.hpp"
#include "frame_effect.hpp"
#include "gl_trace.hpp"
#include "program_under_test.hpp"
#include "reference.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <sstream>

using namespace harness;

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
        ASSERT_TRUE(tracer_present());
        NEEDS(start_and_wait_for_window({{}, trace.preloads(), trace.env(), {}, trace.fd()}), "a window (window)");
        NEEDS(wait_until_handled(), "a program that waits for events (load)");
        if (const auto g = x.geometry(window))
            first_size = {g->width, g->height};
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

    static std::string words_of(const std::vector<FrameDifference> &differences, bool piles_up)
    {
        return piles_up ? format(_("the picture moves from one frame to the next: %s; the projection piles up, where "
                                   "glLoadIdentity before it would reset it"),
                                 described(differences).c_str())
                        : described(differences);
    }

    void found(const std::vector<FrameDifference> &differences, bool piles_up) const
    {
        for (const auto &difference : differences) {
            const bool moved = difference.fault == Fault::View || difference.fault == Fault::PointPlace;
            const std::string place =
                difference.call < calls.size() ? calls[difference.call].place_in(program_path()) : "";
            checks::found(piles_up && moved ? Fault::NoLoadIdentity : difference.fault, place, difference.after);
        }
    }

    TraceFile trace;
    std::vector<TracedCall> calls;
    std::pair<int, int> first_size{reference::width(), reference::height()};
};

// What each frame draws, wherever the program set the state it draws
// with, against the exercise's frame at the same size: those before the
// resize at the first size, those after it at 800 x 400. A state that
// piles up moves the second frame.
TEST_F(Calls, EveryFrameDrawsWhatTheExercisesDraws)
{
    NEEDS_STILL_PICTURES();
    // Of a window of another size than the exercise's, a fault of the
    // window's: Exercise 1 is what it draws in that window, and another
    // exercise's shapes are not known there.
    const bool exercise_1 = reference::is_exercise_1();
    const bool own_size = first_size == std::pair{reference::width(), reference::height()};
    const auto exercise_calls =
        exercise_1 ? reference::exercise_1_trace(first_size.first, first_size.second) : reference::trace();
    auto exercise = frame_effects(exercise_calls);
    if (!own_size && !exercise_1 && !exercise.empty())
        exercise.front().unread.emplace_back("a window of another size");
    ASSERT_HOLDS(exercise.size() >= 2U) << _("the exercise's record holds no frame after a resize");
    const auto frames = frame_effects(calls);
    ASSERT_HOLDS(frames.size() >= static_cast<size_t>(1 + redisplays))
        << _("expected the first showing and every redisplay in the trace");
    const TracedFrame first{exercise.front(), exercise_calls}, resized{exercise.back(), exercise_calls};
    const int tolerance = reference::tolerance();
    bool first_right = false;
    // The first frame that differs at each size, said once: how many
    // frames the toolkit draws varies from run to run.
    std::set<bool> told;
    for (size_t i = 0; i < frames.size(); ++i) {
        const TracedFrame frame{frames[i], calls};
        // After the resize: reshaped again, or the last. (A reshape callback
        // that makes no GL call leaves no mark.)
        const bool after_resize = frames[i].reshapes >= 2 || i + 1 == frames.size();
        auto differences = frame_differences(frame, after_resize ? resized : first, tolerance, exercise_1);
        if (!differences.empty() && !after_resize && i != 0 &&
            frame_differences(frame, resized, tolerance, exercise_1).empty())
            differences.clear();
        first_right = first_right || (i == 0 && differences.empty());
        if (differences.empty() || !told.insert(after_resize).second)
            continue;
        // Of a frame after a right one at the same size, a view that moves
        // is one that piles up.
        const bool piles_up = first_right && !after_resize;
        // (Not which display call after the resize: the toolkit draws one
        // or two there, as its events come.)
        const std::string words = words_of(differences, piles_up);
        EXPECT_HOLDS(false) << (after_resize ? format(_("%s (after the resize to 800 x 400)"), words.c_str())
                                             : format(_("%s (display call %zu)"), words.c_str(), i + 1));
        // Each fault, and where in the program, from the first frame that differs.
        if (told.size() == 1)
            found(differences, piles_up);
    }
}

// The functions that the program takes from its libraries, as its dynamic
// symbols name them: a GLU call leaves no trace of its own (gluOrtho2D
// ends in glOrtho, with no frame of its own on the stack).
static std::set<std::string> imported_by(const std::string &program)
{
    Spawn spawn;
    spawn.argv = {NM, "--dynamic", "--undefined-only", "--format=just-symbols", program};
    ChildProcess nm(spawn);
    const auto status = nm.wait_for_exit(std::chrono::seconds(30));
    std::set<std::string> names;
    std::istringstream lines(status && status->exited_with(0) ? nm.stdout_text() : "");
    for (std::string line; std::getline(lines, line);)
        names.insert(line.substr(0, line.find('@')));
    return names;
}

// A call that the teacher's notes require, made anywhere in the program:
// in the trace, or taken by name from GL, GLU or GLUT.
TEST_F(Calls, MakesEveryCallTheTeacherRequires)
{
    std::istringstream required(reference::text("require").value_or(""));
    std::optional<std::set<std::string>> imported;
    for (std::string name; required >> name;) {
        const bool in_trace = std::any_of(calls.begin(), calls.end(), [&](const TracedCall &call) {
            return !call.fake && (call.name == name || call.called_from(name));
        });
        if (!in_trace && !imported)
            imported = imported_by(program_path());
        const bool made = in_trace || imported->count(name) != 0;
        if (!made)
            checks::found(Fault::Required);
        EXPECT_HOLDS(made) << format(_("the teacher's rule: the program must call %s, and it never does"),
                                     name.c_str());
    }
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
