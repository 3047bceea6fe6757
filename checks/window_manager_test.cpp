// Under a stacking window manager (openbox), which reparents the window into
// a decorated frame, places it, and acts on it for the user: iconify and
// restore, move, maximize, close.

#include "manager_actions.hpp"
#include "program_under_test.hpp"
#include "reference.hpp"

#include <X11/Xutil.h> // NormalState, IconicState

using namespace harness;

// The corners of the unit square fall at 3/8 and 5/8 of each side, counted
// from the bottom left; a point lights the pixel it falls in.
static std::vector<Pixel> points_for(int width, int height)
{
    const int left = 3 * width / 8, right = 5 * width / 8;
    const int bottom = 3 * height / 8, top = 5 * height / 8;
    return {{left, bottom}, {left, top}, {right, top}};
}

class WindowManager : public ProgramTest {
protected:
    explicit WindowManager(Behaviour behaviour) : ProgramTest(behaviour, DesktopKind::Openbox) {}

    ::testing::AssertionResult wait_until_framed(Extents &extents) { return ::wait_until_framed(x, window, extents); }
    std::optional<Geometry> frame_geometry() { return x.geometry(*x.frame(window)); }
};

// One fixture for each behaviour that these checks judge.
template <Behaviour behaviour> class Managed : public WindowManager {
protected:
    Managed() : WindowManager(behaviour) {}
};
using WindowUnderManager = Managed<Behaviour::Window>;
using CommandLineUnderManager = Managed<Behaviour::CommandLine>;
using GeometryUnderManager = Managed<Behaviour::Geometry>;
using EndingUnderManager = Managed<Behaviour::Ending>;

TEST_F(WindowUnderManager, FramesTheWindowAndKeepsItsClientArea500By500)
{
    ASSERT_HOLDS(start_and_wait_for_window());
    Extents e;
    ASSERT_HOLDS(wait_until_framed(e));
    EXPECT_HOLDS(e.top > 0) << _("no title bar");
    const auto client = x.geometry(window);
    const auto frame = frame_geometry();
    ASSERT_HOLDS(client && frame);
    const int width = reference::width(), height = reference::height();
    if (client->width != width || client->height != height)
        checks::found(Fault::WindowSize);
    EXPECT_HOLDS(client->width == width && client->height == height)
        << format(_("the client area is %d x %d, not %d x %d"), client->width, client->height, width, height);
    EXPECT_HOLDS(frame->width == width + e.left + e.right && frame->height == height + e.top + e.bottom &&
                 client->x == frame->x + e.left && client->y == frame->y + e.top)
        << format(_("the client area of %d x %d at (%d, %d) does not fill the manager's frame of %d x %d at (%d, %d), "
                    "less its edges (_NET_FRAME_EXTENTS)"),
                  client->width, client->height, client->x, client->y, frame->width, frame->height, frame->x, frame->y);
    // The manager sets WM_STATE once it has managed the window, which on a
    // loaded machine may come after the frame.
    EXPECT_HOLDS(wait_until([&] { return x.wm_state(window) == NormalState; }, window_timeout))
        << format(_("the window manager never put the window in its normal state (WM_STATE): %s"),
                  x.wm_state(window) ? std::to_string(*x.wm_state(window)).c_str() : _("not set"));
}

// The frame's outer corner goes where -geometry says (ICCCM, with the
// default north-west gravity), and the client area inside it; or, where
// the reference's own position wins over -geometry, where that says.
TEST_F(CommandLineUnderManager, HonoursTheGeometryPosition)
{
    NEEDS(start_and_wait_for_window({{"-geometry", "+10+20"}, {}, {}}), "a window (window)");
    Extents e;
    ASSERT_HOLDS(wait_until_framed(e));
    const auto frame = frame_geometry();
    ASSERT_HOLDS(frame);
    bool own = false;
    const auto [left, top] = reference::placed_by_geometry(10, 20, own);
    if (std::make_pair(frame->x, frame->y) != std::make_pair(left, top))
        checks::found(Fault::Position);
    EXPECT_HOLDS(std::make_pair(frame->x, frame->y) == std::make_pair(left, top))
        << (own ? format(_("the frame is at (%d, %d), not where the reference's own position puts it over "
                           "-geometry, (%d, %d)"),
                         frame->x, frame->y, left, top)
                : format(_("the frame is at (%d, %d), not where -geometry +10+20 puts it, (10, 20)"), frame->x,
                         frame->y));
    const auto client = x.geometry(window);
    EXPECT_HOLDS(std::make_pair(client->x, client->y) == std::make_pair(left + int(e.left), top + int(e.top)))
        << format(_("the client area is at (%d, %d), not inside the frame at (%d, %d)"), client->x, client->y,
                  left + int(e.left), top + int(e.top));
}

class WindowManagerAction : public Managed<Behaviour::Image>, public ::testing::WithParamInterface<ManagerAction> {};

// Or as the reference's was after the same action.
TEST_P(WindowManagerAction, LeavesTheWindowBlackAllOver)
{
    NEEDS_STILL_PICTURES();
    NEEDS(start_and_wait_for_window(), "a window (window)");
    Extents e;
    ASSERT_HOLDS(wait_until_framed(e));
    ASSERT_HOLDS(wait_until_as_reference("Openbox-first"));
    ASSERT_HOLDS(GetParam().act(x, window));
    EXPECT_HOLDS(wait_until_as_reference(std::string("Openbox-") + GetParam().name));
    EXPECT_HOLDS(still_running());
}

INSTANTIATE_TEST_SUITE_P(Actions, WindowManagerAction, ::testing::ValuesIn(manager_actions),
                         [](const auto &info) { return std::string(info.param.name); });

// Or, given a reference of another scene, the picture covers what the
// reference's does, its colours apart.
TEST_F(GeometryUnderManager, MaximizedThePointsAreScaledToTheNewSize)
{
    NEEDS_STILL_PICTURES();
    if (!reference::is_exercise_1()) {
        NEEDS(start_and_wait_for_window(), "a window (window)");
        Extents e;
        ASSERT_HOLDS(wait_until_framed(e));
        NEEDS(window_is(reference::width(), reference::height()), "the reference's window size (window)");
        ASSERT_HOLDS(wait_until_shaped_as_reference("Openbox-first"));
        ASSERT_HOLDS(maximize(x, window));
        EXPECT_HOLDS(wait_until_shaped_as_reference("Openbox-Maximize"));
        return;
    }
    NEEDS(start_and_wait_for_window({{}, {WHITE_POINTS_PRELOAD}, {}}), "a window (window)");
    Extents e;
    ASSERT_HOLDS(wait_until_framed(e));
    NEEDS(window_is(500, 500), "a 500 x 500 window (window)");
    ASSERT_HOLDS(wait_until_lit(500, 500, points_for(500, 500)));
    ASSERT_HOLDS(maximize(x, window));
    const auto [width, height] = maximized_size(x, window);
    EXPECT_HOLDS(std::make_pair(width, height) != std::make_pair(500, 500))
        << _("maximized, the window is still 500 x 500");
    EXPECT_HOLDS(wait_until_lit(width, height, points_for(width, height)));
}

// As a task bar or Alt+F4 closes it: the manager sends the close message.
TEST_F(EndingUnderManager, ClosingThroughTheManagerEndsWithStatusZero)
{
    NEEDS(start_and_wait_for_window(), "a window (window)");
    Extents e;
    ASSERT_HOLDS(wait_until_framed(e));
    NEEDS(wait_until_handled(), "a program that waits for events (load)");
    x.close_through_manager(window);
    const auto status = program->wait_for_exit(exit_timeout);
    ASSERT_HOLDS(status) << _("still running after the manager closed the window");
    EXPECT_HOLDS(status->exited_with(0)) << status->describe() << "\n" << program->output();
}
