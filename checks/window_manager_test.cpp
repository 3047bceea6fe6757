// Under a stacking window manager (openbox), which reparents the window into
// a decorated frame, places it, and acts on it for the user: iconify and
// restore, move, maximize, close.

#include "program_under_test.hpp"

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

struct Extents {
    long left = 0, right = 0, top = 0, bottom = 0;
};

class WindowManager : public ProgramTest {
protected:
    explicit WindowManager(Behaviour behaviour) : ProgramTest(behaviour, DesktopKind::Openbox) {}

    // Waits until the manager has framed the window and says how thick the
    // frame is.
    ::testing::AssertionResult wait_until_framed(Extents &extents)
    {
        std::optional<Geometry> g;
        const bool framed = wait_until(
            [&] {
                g = x.geometry(window);
                return g && g->viewable && x.frame(window) &&
                       x.cardinal_property(window, "_NET_FRAME_EXTENTS").size() == 4;
            },
            window_timeout);
        if (!framed)
            return ::testing::AssertionFailure() << _("the manager did not frame the window");
        const auto e = x.cardinal_property(window, "_NET_FRAME_EXTENTS");
        extents = {e[0], e[1], e[2], e[3]};
        return ::testing::AssertionSuccess();
    }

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
    EXPECT_HOLDS(client->width == 500 && client->height == 500)
        << format(_("the client area is %d x %d, not 500 x 500"), client->width, client->height);
    EXPECT_HOLDS(frame->width == 500 + e.left + e.right && frame->height == 500 + e.top + e.bottom &&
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
// default north-west gravity), and the client area inside it.
TEST_F(CommandLineUnderManager, HonoursTheGeometryPosition)
{
    NEEDS(start_and_wait_for_window({{"-geometry", "+10+20"}, {}, {}}), "a window (window)");
    Extents e;
    ASSERT_HOLDS(wait_until_framed(e));
    const auto frame = frame_geometry();
    ASSERT_HOLDS(frame);
    EXPECT_HOLDS(std::make_pair(frame->x, frame->y) == std::make_pair(10, 20))
        << format(_("the frame is at (%d, %d), not where -geometry +10+20 puts it, (10, 20)"), frame->x, frame->y);
    const auto client = x.geometry(window);
    EXPECT_HOLDS(std::make_pair(client->x, client->y) == std::make_pair(10 + int(e.left), 20 + int(e.top)))
        << format(_("the client area is at (%d, %d), not inside the frame at (%d, %d)"), client->x, client->y,
                  10 + int(e.left), 20 + int(e.top));
}

// An action of the manager's, and how to tell it is done.
struct ManagerAction {
    const char *name;
    std::function<::testing::AssertionResult(XClient &, WindowId)> act;

    friend void PrintTo(const ManagerAction &a, std::ostream *os) { *os << a.name; }
};

static ::testing::AssertionResult iconify_and_restore(XClient &x, WindowId w)
{
    x.iconify(w);
    if (!wait_until([&] { return x.wm_state(w) == IconicState && !x.geometry(w)->viewable; }, window_timeout))
        return ::testing::AssertionFailure() << _("the window was not iconified");
    x.activate(w);
    if (!wait_until([&] { return x.wm_state(w) == NormalState && x.geometry(w)->viewable; }, window_timeout))
        return ::testing::AssertionFailure() << _("the window was not restored");
    return ::testing::AssertionSuccess();
}

static ::testing::AssertionResult move(XClient &x, WindowId w)
{
    x.move(w, 200, 150);
    const auto moved = [&] {
        const auto frame = x.frame(w);
        const auto g = frame ? x.geometry(*frame) : std::nullopt;
        return g && g->x == 200 && g->y == 150;
    };
    if (!wait_until(moved, window_timeout))
        return ::testing::AssertionFailure() << _("the frame did not move to (200, 150)");
    return ::testing::AssertionSuccess();
}

// Maximized, the frame fills the work area, so the client area is the work
// area less the frame's edges.
static std::pair<int, int> maximized_size(XClient &x, WindowId w)
{
    const auto area = x.cardinal_property(x.root(), "_NET_WORKAREA");
    const auto e = x.cardinal_property(w, "_NET_FRAME_EXTENTS");
    if (area.size() < 4 || e.size() != 4)
        return {0, 0};
    return {int(area[2] - e[0] - e[1]), int(area[3] - e[2] - e[3])};
}

static ::testing::AssertionResult maximize(XClient &x, WindowId w)
{
    x.maximize(w);
    std::optional<Geometry> g;
    const auto maximized = [&] {
        g = x.geometry(w);
        return g && std::make_pair(g->width, g->height) == maximized_size(x, w);
    };
    if (!wait_until(maximized, window_timeout))
        return ::testing::AssertionFailure()
               << format(_("not maximized: the client area is %d x %d"), g ? g->width : 0, g ? g->height : 0);
    return ::testing::AssertionSuccess();
}

static const ManagerAction actions[] = {
    {"IconifyAndRestore", iconify_and_restore},
    {"Move", move},
    {"Maximize", maximize},
};

class WindowManagerAction : public Managed<Behaviour::Image>, public ::testing::WithParamInterface<ManagerAction> {};

TEST_P(WindowManagerAction, LeavesTheWindowBlackAllOver)
{
    NEEDS(start_and_wait_for_window(), "a window (window)");
    Extents e;
    ASSERT_HOLDS(wait_until_framed(e));
    ASSERT_HOLDS(wait_until_all(black));
    ASSERT_HOLDS(GetParam().act(x, window));
    EXPECT_HOLDS(wait_until_all(black));
    EXPECT_HOLDS(still_running());
}

INSTANTIATE_TEST_SUITE_P(Actions, WindowManagerAction, ::testing::ValuesIn(actions),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(GeometryUnderManager, MaximizedThePointsAreScaledToTheNewSize)
{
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
