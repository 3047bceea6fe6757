// An outside observer of the program's window: a second X client that finds
// it, reads its properties and pixels, and acts on it as a person or a window
// manager would.
#pragma once

#include "image.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <X11/Xlib.h>

namespace harness {

struct Geometry {
    int x = 0, y = 0; // of the client area, relative to the root window
    int width = 0, height = 0;
    bool viewable = false;
    VisualID visual = 0;
};

class XClient {
public:
    // Connects with the given cookie (raw bytes); throws on failure. Connect
    // before the program starts, so that its window is redirected from the
    // first (see the constructor).
    XClient(const std::string &display, const std::string &cookie);
    ~XClient();
    XClient(const XClient &) = delete;
    XClient &operator=(const XClient &) = delete;

    Display *display() const { return dpy_; }

    // The top-level windows that carry a WM_NAME, i.e. the program's.
    std::vector<Window> client_windows();
    // Waits for the one client window to appear.
    std::optional<Window> wait_for_client_window(std::chrono::steady_clock::duration timeout);

    // A property's raw bytes (8-bit formats only), or nothing if it is unset.
    std::optional<std::string> text_property(Window w, const char *name);
    std::optional<Geometry> geometry(Window w);
    // The window's pixels; nothing if it cannot be read (e.g. not mapped).
    std::optional<Image> capture(Window w);

    // Covers the client area with a colour, from outside the program.
    void paint(Window w, Rgb colour);
    // Asks the program to redraw, as uncovering the window would.
    void expose(Window w);
    void resize(Window w, int width, int height);
    // What a window manager's close button sends.
    void request_close(Window w);

    // True if the X server reported an error since the last call.
    bool take_error();

private:
    Display *dpy_ = nullptr;
};

} // namespace harness
