// A bare desktop that one check hands on to the next is as new: its X
// server has reset, and nothing that a client left there is left, not even
// what a client asked the server to keep after it went.

#include "session.hpp"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

using namespace harness;

// A client that leaves a property on the root and a named, shown window
// that outlives it (RetainPermanent), as a hostile program could. The
// session's own connection has set the cookie for this process's Xlib.
static Display *leave_traces(const Session &session)
{
    Display *d = XOpenDisplay(session.desktop.display().c_str());
    if (d == nullptr)
        return nullptr;
    const unsigned char yes[] = "yes";
    XChangeProperty(d, DefaultRootWindow(d), XInternAtom(d, "_LEFT_BEHIND", False), XA_STRING, 8, PropModeReplace, yes,
                    3);
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 50, 50, 0, 0, 0);
    XStoreName(d, w, "left behind");
    XMapWindow(d, w);
    XSetCloseDownMode(d, RetainPermanent);
    XSync(d, False);
    return d;
}

TEST(DesktopReuse, AHandedOnDesktopHasNothingThatTheRunBeforeLeft)
{
    Session used(Session::fresh(DesktopKind::Bare, true));
    Display *d = leave_traces(used);
    ASSERT_NE(d, nullptr);
    XCloseDisplay(d);
    ASSERT_TRUE(wait_until([&] { return used.x.client_windows().size() == 1; }, std::chrono::seconds(5)))
        << "the window was not kept after its client went";
    const std::string display = used.desktop.display();

    auto desktop = used.release_desktop();
    ASSERT_NE(desktop, nullptr);
    auto parts = Session::after_reset(std::move(desktop), std::chrono::seconds(10));
    ASSERT_TRUE(parts) << "the server did not reset";
    Session again(std::move(*parts));
    EXPECT_EQ(again.desktop.display(), display);
    EXPECT_FALSE(again.x.text_property(again.x.root(), "_LEFT_BEHIND"));
    EXPECT_TRUE(again.x.client_windows().empty());
}

TEST(DesktopReuse, IsRefusedWhereTheServerCannotResetAsNew)
{
    {
        // A client still there, the program started outside the session,
        // holds the server back from resetting.
        Session used(Session::fresh(DesktopKind::Bare, true));
        Spawn spawn;
        spawn.argv = {EXERCICIO1_BINARY};
        spawn.env = used.desktop.client_env();
        ChildProcess other(spawn);
        ASSERT_TRUE(used.x.wait_for_client_window(std::chrono::seconds(10)));
        auto desktop = used.release_desktop();
        ASSERT_NE(desktop, nullptr);
        EXPECT_FALSE(Session::after_reset(std::move(desktop), std::chrono::milliseconds(500)));
    }
    {
        // A window manager would outlive the reset.
        Session managed(Session::fresh(DesktopKind::Openbox, true));
        EXPECT_EQ(managed.release_desktop(), nullptr);
    }
    {
        // A server started never to reset, as outside a shared process.
        Session lasting;
        EXPECT_EQ(lasting.release_desktop(), nullptr);
    }
    {
        Session ended(Session::fresh(DesktopKind::Bare, true));
        ended.desktop.kill_x_server();
        EXPECT_EQ(ended.release_desktop(), nullptr);
    }
}
