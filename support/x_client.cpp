/*
 * Watches and drives other programs' windows over an X connection of its own. It finds top-level
 * windows by their WM_NAME, reads their properties, geometry and pixels, and sends them paints,
 * exposures, resizes and close requests. Protocol errors from all of this land in one process-wide
 * flag, which take_error() reads and clears after a round trip. Methods that read a window turn
 * its disappearance into an empty result rather than a failure.
 */
#include "x_client.hpp"

#include "deadline.hpp"

#include <stdexcept>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

namespace harness {

namespace {

// Xlib reports protocol errors through one process-wide handler. A window can
// go away under the observer at any time, so errors are noted, not fatal.
bool x_error_seen = false;

// Takes the place of Xlib's default handler, which would end the process. Xlib calls it while
// reading from the connection, so it must make no X requests itself.
int note_error(Display * /*display*/, XErrorEvent * /*error*/)
{
    x_error_seen = true;
    return 0;
}

// Scales one colour channel to 0..255, whatever its width. With mask 0xf800 the shift is 11 and
// the maximum 31, so pixel 0x8000 gives 16 * 255 / 31 = 131. A zero mask returns early, as the
// search for its lowest set bit would never end.
std::uint8_t channel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1UL) == 0)
        ++shift;
    const unsigned long max = mask >> shift;
    return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255 / max);
}

} // namespace

XClient::XClient(const std::string &display, const std::string &cookie)
{
    static const char scheme[] = "MIT-MAGIC-COOKIE-1";
    // Xlib uses this cookie for connections opened afterwards, so it must be set before
    // XOpenDisplay.
    XSetAuthorization(const_cast<char *>(scheme), sizeof scheme - 1, const_cast<char *>(cookie.data()),
                      static_cast<int>(cookie.size()));
    dpy_ = XOpenDisplay(display.c_str());
    if (dpy_ == nullptr)
        throw std::runtime_error("cannot open display " + display);
    XSetErrorHandler(note_error);
    // Keep every top-level window's contents off screen, as a compositing
    // desktop does. Then a whole window can be read, even the parts that lie
    // off the screen: without a position GLUT puts it at (-1, -1).
    int event_base = 0, error_base = 0;
    if (XCompositeQueryExtension(dpy_, &event_base, &error_base) == False)
        throw std::runtime_error("the X server has no Composite extension");
    // Automatic redirection leaves the server to go on showing the windows on screen by itself.
    XCompositeRedirectSubwindows(dpy_, DefaultRootWindow(dpy_), CompositeRedirectAutomatic);
    XSync(dpy_, False);
}

XClient::~XClient()
{
    disconnect();
}

void XClient::disconnect()
{
    if (dpy_ != nullptr)
        XCloseDisplay(dpy_);
    // Makes a second call harmless, such as the destructor's after an explicit disconnect.
    dpy_ = nullptr;
}

// Errors arrive asynchronously; the XSync makes sure that those of every request sent so far have
// reached note_error(). The answer covers all requests since the flag was last cleared, not just
// the latest one.
bool XClient::take_error()
{
    XSync(dpy_, False);
    const bool seen = x_error_seen;
    x_error_seen = false;
    return seen;
}

std::vector<WindowId> XClient::client_windows()
{
    std::vector<WindowId> found;
    Window root_return = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(dpy_, DefaultRootWindow(dpy_), &root_return, &parent, &children, &count) == 0)
        return found;
    // Only direct children of the root are looked at, and those without a WM_NAME are passed over.
    for (unsigned int i = 0; i < count; ++i)
        if (text_property(children[i], "WM_NAME"))
            found.push_back(children[i]);
    if (children != nullptr)
        XFree(children);
    // A window may vanish between the tree query and the read of its name. That error is dropped
    // here, so that the next take_error() does not blame another request for it.
    take_error();
    return found;
}

std::optional<WindowId> XClient::wait_for_client_window(Clock::duration timeout)
{
    std::optional<WindowId> window;
    wait_until(
        [&] {
            const auto windows = client_windows();
            // XQueryTree lists windows from the bottom of the stack up, so of several the lowest
            // is taken.
            if (!windows.empty())
                window = windows.front();
            return window.has_value();
        },
        timeout);
    return window;
}

std::optional<std::string> XClient::text_property(WindowId w, const char *name)
{
    const Atom atom = XInternAtom(dpy_, name, False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    const int rc =
        XGetWindowProperty(dpy_, w, atom, 0, 1 << 16, False, AnyPropertyType, &type, &format, &items, &after, &data);
    std::optional<std::string> value;
    // The type is None where the window lacks the property, and only 8-bit data is text. A
    // property that exists but is empty gives an empty string, not nothing.
    if (rc == Success && type != None && format == 8)
        value = std::string(reinterpret_cast<const char *>(data), items);
    if (data != nullptr)
        XFree(data);
    return value;
}

std::optional<Geometry> XClient::geometry(WindowId w)
{
    XWindowAttributes attributes;
    if (XGetWindowAttributes(dpy_, w, &attributes) == 0)
        return std::nullopt;
    Geometry g;
    Window child = 0;
    // The attributes' own x and y are relative to the parent, which may be a window manager's
    // frame; this gives the position on the root window.
    XTranslateCoordinates(dpy_, w, DefaultRootWindow(dpy_), 0, 0, &g.x, &g.y, &child);
    g.width = attributes.width;
    g.height = attributes.height;
    g.viewable = attributes.map_state == IsViewable;
    if (take_error())
        return std::nullopt;
    return g;
}

std::optional<int> XClient::initial_state(WindowId w)
{
    XWMHints *hints = XGetWMHints(dpy_, w);
    std::optional<int> state;
    // The state field means something only where the flag says that the client set it.
    if (hints != nullptr && (hints->flags & StateHint) != 0)
        state = hints->initial_state;
    if (hints != nullptr)
        XFree(hints);
    return state;
}

std::optional<Image> XClient::capture(WindowId w)
{
    XWindowAttributes attributes;
    // XGetImage on a window that is not viewable is a protocol error, so such a window is turned
    // away first. It can still be unmapped or resized before the next request, which the
    // take_error() below catches.
    if (XGetWindowAttributes(dpy_, w, &attributes) == 0 || attributes.map_state != IsViewable)
        return std::nullopt;
    XImage *ximage = XGetImage(dpy_, w, 0, 0, static_cast<unsigned>(attributes.width),
                               static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (take_error() || ximage == nullptr) {
        if (ximage != nullptr)
            XDestroyImage(ximage);
        return std::nullopt;
    }
    Image image;
    image.width = attributes.width;
    image.height = attributes.height;
    image.rows.reserve(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    const Visual *v = attributes.visual;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const unsigned long p = XGetPixel(ximage, x, y);
            // Pixels go in row by row from the top left, so (x, y) lies at index y * width + x.
            image.rows.push_back({channel(p, v->red_mask), channel(p, v->green_mask), channel(p, v->blue_mask)});
        }
    XDestroyImage(ximage);
    return image;
}

void XClient::paint(WindowId w, Rgb colour)
{
    XWindowAttributes attributes;
    if (XGetWindowAttributes(dpy_, w, &attributes) == 0)
        return;
    XColor c{};
    // X colours have 16 bits a channel, and 255 * 257 = 65535 maps full to full.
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

// Returns once the server has handled the requests, which does not mean that the owner has
// repainted.
void XClient::expose(WindowId w, int times)
{
    // With exposures on, the server sends the owner an Expose event for the
    // whole window; the window has no background, so nothing is erased.
    for (int i = 0; i < times; ++i)
        XClearArea(dpy_, w, 0, 0, 0, 0, True);
    XSync(dpy_, False);
}

// A window manager may intercept the request, so the new size need not be in force on return.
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

// Asks as a window manager does, with a WM_DELETE_WINDOW message: the program decides how to end,
// and its connection is not cut.
void XClient::request_close(WindowId w)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window.
    XSendEvent(dpy_, w, False, NoEventMask, &event);
    XSync(dpy_, False);
}

} // namespace harness
