// What the checks and make conform agree on, written once: what the program
// must be, the behaviours that a check judges, the desktops it runs on, and
// the names that pass between the two (variables, report properties, the
// picture mark). A misspelt behaviour or desktop does not compile.
#pragma once

#include "translation.hpp"

#include <array>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace harness {

// The window the program must open.
inline constexpr const char *window_title = "GLUT: Exercicio 1";
inline constexpr int window_width = 500, window_height = 500;
// The GL calls of each of its display calls, as apitrace records them.
// gluOrtho2D reaches libGL as glOrtho with near -1, far 1.
inline constexpr std::array<const char *, 12> exercise_1_frame = {
    "glClearColor(0, 0, 0, 0)",
    "glClear(GL_COLOR_BUFFER_BIT)",
    "glColor3f(0, 0, 0)",
    "glMatrixMode(GL_PROJECTION)",
    "glLoadIdentity()",
    "glOrtho(-2, 2, -2, 2, -1, 1)",
    "glBegin(GL_POINTS)",
    "glVertex2f(-0.5, -0.5)",
    "glVertex2f(-0.5, 0.5)",
    "glVertex2f(0.5, 0.5)",
    "glEnd()",
    "glFlush()",
};
// A teacher's reference's window and frames, as its recorder wrote them in
// `record` (title.txt, size.txt, exercise_1.txt); this exercise's where
// there is no record (""). What a record lacks is empty, never this
// exercise's: a window of this exercise's never passes for another's.
struct RecordedScene {
    std::string title = window_title;
    int width = window_width, height = window_height;
    // Whether its frames draw what this exercise's do, however written.
    bool draws_exercise_1 = true;
    // Whether its pictures move with its clock (clock.txt): then it, and
    // every submission, runs on the checks' driven clock.
    bool clock_driven = false;
};
RecordedScene recorded_scene(const std::string &record);
// Whether they are this exercise's: then what only this exercise's checks
// and pages know of its scene holds for it.
bool is_exercise_1(const RecordedScene &scene);

// How long the program gets, generous against what is measured here (a
// window in ~0.1 s, a frame in ~0.05 s), so that a loaded machine does not
// fail a good program; and, once it has handled everything sent to it, how
// long the X server gets to draw what it was sent.
inline constexpr auto window_timeout = std::chrono::seconds(10);
inline constexpr auto frame_timeout = std::chrono::seconds(10);
inline constexpr auto exit_timeout = std::chrono::seconds(5);
inline constexpr auto settle_timeout = std::chrono::seconds(2);

// What a check judges, in the order the lines are shown.
// Count is none: how many there are, for the table to be held to.
enum class Behaviour {
    Window,
    Image,
    Geometry,
    Calls,
    CommandLine,
    Ending,
    Output,
    Faults,
    Load,
    Input,
    Memory,
    Count
};

struct BehaviourRow {
    Behaviour id;
    const char *name; // as the rubric and results.json say it; a person reads its translation
};

inline constexpr std::array<BehaviourRow, static_cast<size_t>(Behaviour::Count)> behaviour_table = {{
    {Behaviour::Window, N_("window")},
    {Behaviour::Image, N_("image")},
    {Behaviour::Geometry, N_("geometry")},
    {Behaviour::Calls, N_("calls")},
    {Behaviour::CommandLine, N_("command line")},
    {Behaviour::Ending, N_("ending")},
    {Behaviour::Output, N_("output")},
    {Behaviour::Faults, N_("faults")},
    {Behaviour::Load, N_("load")},
    {Behaviour::Input, N_("input")},
    {Behaviour::Memory, N_("memory")},
}};

// Whether each value of an enum has its row, at its place: a row left out
// leaves one at the end that repeats the first value.
template <typename Table> constexpr bool rows_in_order(const Table &table)
{
    for (size_t i = 0; i < table.size(); ++i)
        if (static_cast<size_t>(table[i].id) != i)
            return false;
    return true;
}
static_assert(rows_in_order(behaviour_table), "every behaviour needs its row in behaviour_table, in order");

// What a check can tell of why it failed, as make conform groups its
// failures: a fault in the program, or only what was seen of one (a symptom),
// which a fault that another check found explains.
enum class Fault {
    DoubleBuffered,
    NoFlush,
    View,
    NoLoadIdentity,
    PointPlace,
    PointColour,
    PointSize,
    ClearColour,
    Title,
    WindowSize,
    Position,       // not the position the reference asks for
    DisplayMode,    // buffers other than the reference's (GLUT_DEPTH, ...)
    Frame,          // display draws another frame than the exercise's
    Required,       // a call that the teacher's notes require is never made
    Motion,         // an animation moves otherwise than the reference's
    Spins,          // an idle function keeps it drawing, where the reference waits for its timer
    NothingShown,   // symptom: the window stayed white
    PointsAstray,   // symptom: no point is lit where one belongs
    PictureDiffers, // symptom: the picture is not the reference's
    Count
};

struct FaultRow {
    Fault id;
    const char *name; // as the verdict record says it
};

inline constexpr std::array<FaultRow, static_cast<size_t>(Fault::Count)> fault_table = {{
    {Fault::DoubleBuffered, "double_buffered"},
    {Fault::NoFlush, "no_flush"},
    {Fault::View, "view"},
    {Fault::NoLoadIdentity, "no_load_identity"},
    {Fault::PointPlace, "point_place"},
    {Fault::PointColour, "point_colour"},
    {Fault::PointSize, "point_size"},
    {Fault::ClearColour, "clear_colour"},
    {Fault::Title, "title"},
    {Fault::WindowSize, "window_size"},
    {Fault::Position, "position"},
    {Fault::DisplayMode, "display_mode"},
    {Fault::Frame, "frame"},
    {Fault::Required, "required_call"},
    {Fault::Motion, "motion"},
    {Fault::Spins, "spins"},
    {Fault::NothingShown, "nothing_shown"},
    {Fault::PointsAstray, "points_astray"},
    {Fault::PictureDiffers, "picture_differs"},
}};
static_assert(rows_in_order(fault_table), "every fault needs its row in fault_table, in order");

// Where a check runs the program (see desktop.hpp for how each starts).
enum class DesktopKind {
    Bare,    // Xvfb alone: no window manager
    Openbox, // Xvfb with openbox, which reparents, decorates and places
    Weston,  // weston's headless backend, with Xwayland and weston's X window manager
    // Xvfb without MIT-SHM, as a display forwarded by ssh -X is: Mesa
    // cannot share memory with the server, and sends every frame as an
    // image over the connection.
    RemoteNoShm,
    Count, // none: how many there are
};

// What manages the windows; weston brings its own X server, Xwayland, where
// the others run on an Xvfb of their own.
enum class Manager { None, Openbox, Weston };

struct DesktopRow {
    DesktopKind id;
    const char *test_name; // in GoogleTest's names of the checks
    const char *label;     // as results.json says it; a person reads its translation
    Manager manager;
    bool shared_memory; // whether the Xvfb offers MIT-SHM
};

inline constexpr std::array<DesktopRow, static_cast<size_t>(DesktopKind::Count)> desktop_table = {{
    {DesktopKind::Bare, "Bare", N_("bare"), Manager::None, true},
    {DesktopKind::Openbox, "Openbox", N_("openbox"), Manager::Openbox, true},
    {DesktopKind::Weston, "Weston", N_("weston"), Manager::Weston, true},
    {DesktopKind::RemoteNoShm, "RemoteNoShm", N_("remote, no MIT-SHM"), Manager::None, false},
}};
static_assert(rows_in_order(desktop_table), "every desktop needs its row in desktop_table, in order");

const char *name_of(Behaviour behaviour);
const char *name_of(DesktopKind kind); // the test name
const char *label_of(DesktopKind kind);
const char *name_of(Fault fault);
std::optional<Fault> fault_named(const std::string &name);
const DesktopRow &row_of(DesktopKind kind);

// The variables that make conform sets for the checks.
namespace variable {
inline constexpr const char *under_test = "EXERCICIO1_UNDER_TEST";   // the program to check
inline constexpr const char *pictures = "EXERCICIO1_PICTURES";       // where a check saves what it saw
inline constexpr const char *sandbox = "EXERCICIO1_SANDBOX";         // its kind, or "1" for the best; "0": none
inline constexpr const char *demanded_sandbox = "CONFORM_SANDBOX";   // the only one a teacher accepts
inline constexpr const char *verdict = "EXERCICIO1_VERDICT";         // where a check writes its verdict record
inline constexpr const char *verdicts = "EXERCICIO1_VERDICTS";       // or a folder, for the checks of one process
inline constexpr const char *staging = "EXERCICIO1_STAGING";         // the folder that scratch folders go in
inline constexpr const char *never_rests = "EXERCICIO1_NEVER_RESTS"; // why, where a first look saw it never rest
inline constexpr const char *sandbox_id = "EXERCICIO1_SANDBOX_ID";   // as root, the user that the sandbox runs as
inline constexpr const char *language = language_variable;           // the language of the reasons: "pt_BR"
inline constexpr const char *reference = "EXERCICIO1_REFERENCE";     // what a teacher's reference was seen to do
// Stand-ins for the tools, for the tests of a machine whose tools fail.
inline constexpr const char *valgrind = "EXERCICIO1_VALGRIND";
inline constexpr const char *xvfb = "EXERCICIO1_XVFB";
inline constexpr const char *apitrace = "EXERCICIO1_APITRACE";
inline constexpr const char *openbox = "EXERCICIO1_OPENBOX";
} // namespace variable

// The checks' driven clock (checks/preload/driven_clock.cpp), as the checks
// and the preload meet: the client message that moves it, the property on
// the window in which it says whether the program has an idle function, and
// the mark it leaves in a trace at each move.
namespace driven_clock {
inline constexpr const char *move_message = "_CONFORM_CLOCK";
inline constexpr const char *idle_property = "_CONFORM_IDLE";
inline constexpr const char *moment_mark = "conform moment ";
// A moment, in ms, as its seconds are said: "0.5", "2".
std::string seconds(long ms);
} // namespace driven_clock

// A tool's path: the stand-in that its variable names, where one is set,
// else the one the build found.
inline std::string tool_path(const char *variable, const char *built_in)
{
    const char *stand_in = std::getenv(variable);
    return stand_in != nullptr && *stand_in != '\0' ? stand_in : built_in;
}

// How a check's message names a picture that it saved: "[picture: PATH]",
// or "[no picture: WHY]" where it could not.
inline constexpr const char *picture_mark = "[picture: ";
inline constexpr const char *no_picture_mark = "[no picture: ";

} // namespace harness
