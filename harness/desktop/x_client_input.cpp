// What the observer does to the program's window, as a person, an
// uncovering window or a window manager would: paint over it, expose,
// resize and close it, ask a manager to act, and real input through XTest.
#include "x_client.hpp"

#include "contract.hpp"
#include "deadline.hpp"

#include <initializer_list>
#include <stdexcept>
#include <string>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace harness {

void XClient::paint(WindowId w, Rgb colour)
{
    XWindowAttributes attributes;
    if (XGetWindowAttributes(dpy_, w, &attributes) == 0)
        return;
    XColor c{};
    c.red = static_cast<unsigned short>(colour.r * 257);
    c.green = static_cast<unsigned short>(colour.g * 257);
    c.blue = static_cast<unsigned short>(colour.b * 257);
    XAllocColor(dpy_, attributes.colormap, &c);
    GC gc = XCreateGC(dpy_, w, 0, nullptr);
    XSetForeground(dpy_, gc, c.pixel);
    XFillRectangle(dpy_, w, gc, 0, 0, static_cast<unsigned>(attributes.width),
                   static_cast<unsigned>(attributes.height));
    XFreeGC(dpy_, gc);
    XSync(dpy_, False);
}

void XClient::expose(WindowId w, int times)
{
    // With exposures on, the server sends the owner an Expose event for the
    // whole window; the window has no background, so nothing is erased.
    for (int i = 0; i < times; ++i)
        XClearArea(dpy_, w, 0, 0, 0, 0, True);
    XSync(dpy_, False);
}

void XClient::resize(WindowId w, int width, int height)
{
    XResizeWindow(dpy_, w, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(dpy_, False);
}

void XClient::remap(WindowId w)
{
    XUnmapWindow(dpy_, w);
    XMapWindow(dpy_, w);
    XSync(dpy_, False);
}

void XClient::request_close(WindowId w)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy_, w, False, NoEventMask, &event);
    XSync(dpy_, False);
}

void XClient::move_clock(WindowId w, long ms)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = XInternAtom(dpy_, driven_clock::move_message, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = ms;
    XSendEvent(dpy_, w, False, NoEventMask, &event);
    XSync(dpy_, False);
}

// A client message to the root window, the way EWMH asks a manager to act.
static void tell_manager(Display *dpy, Window w, const char *message, std::initializer_list<long> data)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = XInternAtom(dpy, message, False);
    event.xclient.format = 32;
    int i = 0;
    for (const long item : data)
        event.xclient.data.l[i++] = item;
    XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(dpy, False);
}

// Source indication 2: a pager or task bar, which managers obey without the
// focus-stealing rules they apply to applications.
constexpr long from_pager = 2;

void XClient::iconify(WindowId w)
{
    tell_manager(dpy_, w, "WM_CHANGE_STATE", {IconicState});
}

void XClient::activate(WindowId w)
{
    tell_manager(dpy_, w, "_NET_ACTIVE_WINDOW", {from_pager, CurrentTime, 0});
}

void XClient::move(WindowId w, int x, int y)
{
    // Gravity NorthWest, with x and y given: the frame's corner goes there.
    constexpr long north_west_with_x_and_y = 1 | (1L << 8) | (1L << 9) | (from_pager << 12);
    tell_manager(dpy_, w, "_NET_MOVERESIZE_WINDOW", {north_west_with_x_and_y, x, y, 0, 0});
}

void XClient::maximize(WindowId w)
{
    constexpr long add = 1;
    tell_manager(dpy_, w, "_NET_WM_STATE",
                 {add, static_cast<long>(XInternAtom(dpy_, "_NET_WM_STATE_MAXIMIZED_VERT", False)),
                  static_cast<long>(XInternAtom(dpy_, "_NET_WM_STATE_MAXIMIZED_HORZ", False)), from_pager});
}

void XClient::close_through_manager(WindowId w)
{
    tell_manager(dpy_, w, "_NET_CLOSE_WINDOW", {CurrentTime, from_pager});
}

void XClient::move_pointer(int root_x, int root_y)
{
    XTestFakeMotionEvent(dpy_, DefaultScreen(dpy_), root_x, root_y, CurrentTime);
    XSync(dpy_, False);
}

void XClient::press_key(const char *keysym)
{
    const KeyCode code = XKeysymToKeycode(dpy_, XStringToKeysym(keysym));
    if (code == 0)
        throw std::runtime_error(std::string("no key for ") + keysym);
    XTestFakeKeyEvent(dpy_, code, True, CurrentTime);
    XTestFakeKeyEvent(dpy_, code, False, CurrentTime);
    XSync(dpy_, False);
}

void XClient::click(unsigned int button)
{
    press_button(button);
    release_button(button);
}

void XClient::press_button(unsigned int button)
{
    XTestFakeButtonEvent(dpy_, button, True, CurrentTime);
    XSync(dpy_, False);
}

void XClient::release_button(unsigned int button)
{
    XTestFakeButtonEvent(dpy_, button, False, CurrentTime);
    XSync(dpy_, False);
}

bool XClient::manager_maps_windows(Clock::duration timeout)
{
    // A request that comes while the manager starts may be dropped, so it
    // is sent again until the window shows.
    const Window probe = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 64, 64, 0, 0, 0);
    auto asked = Clock::now() - std::chrono::hours(1);
    const bool mapped = wait_until(
        [&] {
            if (Clock::now() - asked > std::chrono::milliseconds(100)) {
                XMapWindow(dpy_, probe);
                asked = Clock::now();
            }
            XWindowAttributes attributes;
            return XGetWindowAttributes(dpy_, probe, &attributes) != 0 && attributes.map_state == IsViewable;
        },
        timeout);
    XDestroyWindow(dpy_, probe);
    XSync(dpy_, False);
    take_error();
    return mapped;
}

} // namespace harness
