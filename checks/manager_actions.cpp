/*
 * Drives a window manager through requests sent by an X client and checks each result by polling X
 * until it shows or window_timeout runs out. The table at the end pairs names with actions, so a
 * caller can run them through one signature. An action sends its request first, then waits for a
 * state that can be observed, because the manager acts asynchronously. Failures come back as
 * assertion results with a translated reason.
 */
#include "manager_actions.hpp"

#include "contract.hpp"
#include "deadline.hpp"
#include "translation.hpp"

#include <X11/Xutil.h> // NormalState, IconicState

using namespace harness;

// Waits until the manager has framed the window and says how thick the
// frame is.
::testing::AssertionResult wait_until_framed(XClient &x, WindowId window, Extents &extents)
{
    // Declared outside the lambda so that each poll overwrites the same variable.
    std::optional<Geometry> g;
    const bool framed = wait_until(
        [&] {
            g = x.geometry(window);
            return g && g->viewable && x.frame(window) && x.cardinal_property(window, "_NET_FRAME_EXTENTS").size() == 4;
        },
        window_timeout);
    if (!framed)
        return ::testing::AssertionFailure() << _("the manager did not frame the window");
    const auto e = x.cardinal_property(window, "_NET_FRAME_EXTENTS");
    // The property lists left, right, top, bottom, the same order as the fields of Extents.
    extents = {e[0], e[1], e[2], e[3]};
    return ::testing::AssertionSuccess();
}

static ::testing::AssertionResult iconify_and_restore(XClient &x, WindowId w)
{
    // Restoring starts only once the window is both marked iconic and unmapped; otherwise the
    // second wait could succeed on the state from before the request.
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
        // The position is read from the frame, not the client window, which sits inside it, offset
        // by the borders. A window without a frame counts as not moved yet.
        const auto frame = x.frame(w);
        const auto g = frame ? x.geometry(*frame) : std::nullopt;
        return g && g->x == 200 && g->y == 150;
    };
    if (!wait_until(moved, window_timeout))
        return ::testing::AssertionFailure() << _("the frame did not move to (200, 150)");
    return ::testing::AssertionSuccess();
}

std::pair<int, int> maximized_size(XClient &x, WindowId w)
{
    const auto area = x.cardinal_property(x.root(), "_NET_WORKAREA");
    const auto e = x.cardinal_property(w, "_NET_FRAME_EXTENTS");
    // {0, 0} means the size can't be told yet; it matches no real window, since X allows no zero
    // width or height.
    if (area.size() < 4 || e.size() != 4)
        return {0, 0};
    // The work area is x, y, width, height, so a 1280 x 1000 area with edges 1, 1, 20, 5 gives
    // 1278 x 975.
    return {int(area[2] - e[0] - e[1]), int(area[3] - e[2] - e[3])};
}

::testing::AssertionResult maximize(XClient &x, WindowId w)
{
    x.maximize(w);
    std::optional<Geometry> g;
    const auto maximized = [&] {
        g = x.geometry(w);
        // The expected size is worked out anew at each poll, as the frame's edges may change when
        // the window is maximized. The last geometry stays in g for the failure message.
        return g && std::make_pair(g->width, g->height) == maximized_size(x, w);
    };
    if (!wait_until(maximized, window_timeout))
        return ::testing::AssertionFailure()
               << format(_("not maximized: the client area is %d x %d"), g ? g->width : 0, g ? g->height : 0);
    return ::testing::AssertionSuccess();
}

const std::vector<ManagerAction> manager_actions = {
    {"IconifyAndRestore", iconify_and_restore},
    {"Move", move},
    {"Maximize", maximize},
};
