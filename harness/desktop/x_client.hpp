// An outside observer of the program's window: a second X client that finds
// it, reads its properties and pixels, and acts on it as a person or a window
// manager would.
#pragma once

#include "image.hpp"

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

// Xlib's header defines macros (None, Bool, Status, ...) that clash with
// other code, so it stays out of this one.
struct _XDisplay; // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): Xlib's name

namespace harness {

using WindowId = unsigned long; // an X Window

// A window's visual as GLX knows it: its id, and whether its framebuffer
// has two colour buffers.
struct GlxVisual {
    unsigned long id = 0;
    bool double_buffered = false;
};

struct Geometry {
    int x = 0, y = 0; // of the client area, relative to the root window
    int width = 0, height = 0;
    bool viewable = false;
};

// Thrown by the request that finds the connection lost (the server ended,
// or a client killed ours), where Xlib itself would end the process. Every
// later request on that connection does nothing. A write to a lost
// connection raises SIGPIPE first, so a process that watches ignores it.
struct ConnectionLost : std::runtime_error {
    using std::runtime_error::runtime_error;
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

    // The windows that carry a WM_NAME and are shown, i.e. the program's:
    // top-level ones, or children of top-level ones where a window manager
    // has put its frame around them. Once owned_by() has named a process:
    // the shown windows of that process and its children, named or not, as
    // the X server knows their clients (the X-Resource extension).
    std::vector<WindowId> client_windows();
    void owned_by(pid_t pid) { owner_ = pid; }
    // The process of the client that made the window, where the server says.
    std::optional<pid_t> owner_of(WindowId w);
    // Waits for the one client window to appear, or until `give_up` says
    // there is no point (the program has ended, say).
    std::optional<WindowId> wait_for_client_window(std::chrono::steady_clock::duration timeout,
                                                   const std::function<bool()> &give_up = {});

    // A property's raw bytes (8-bit formats only), or nothing if it is unset.
    std::optional<std::string> text_property(WindowId w, const char *name);
    // A property of 32-bit items (CARDINAL and the like); empty if unset.
    std::vector<long> cardinal_property(WindowId w, const char *name);
    std::optional<Geometry> geometry(WindowId w);
    // The window a window manager has reparented `w` into, if any.
    std::optional<WindowId> frame(WindowId w);
    WindowId root() const;
    // The initial state the window asks a window manager for (WM_HINTS):
    // NormalState or IconicState; nothing if it gives none.
    std::optional<int> initial_state(WindowId w);
    // The position the window asks a window manager for (WM_NORMAL_HINTS,
    // glutInitWindowPosition's); nothing if it asks for none.
    std::optional<std::pair<int, int>> asked_position(WindowId w);
    // The window's visual as GLX knows it; nothing where GLX has no word of
    // it (a visual that GL cannot draw to).
    std::optional<GlxVisual> glx_visual(WindowId w);
    // The window's pixels; nothing if it cannot be read (e.g. not mapped).
    std::optional<Image> capture(WindowId w);

    // Covers the client area with a colour, from outside the program.
    void paint(WindowId w, Rgb colour);
    // Asks the program to redraw, as uncovering the window would; `times`
    // requests go out in one batch.
    void expose(WindowId w, int times = 1);
    void resize(WindowId w, int width, int height);
    // Unmaps the window and maps it again, which exposes all of it.
    void remap(WindowId w);
    // What a window manager's close button sends.
    void request_close(WindowId w);
    // Moves the clock of a program run under the checks' driven clock to
    // `ms` of its own time: a client message that its preload reads.
    void move_clock(WindowId w, long ms);

    // Requests to a running window manager, as a task bar or pager sends
    // them (EWMH and ICCCM client messages to the root window).
    void iconify(WindowId w);
    void activate(WindowId w); // also restores an iconified window
    void move(WindowId w, int x, int y);
    void maximize(WindowId w);
    void close_through_manager(WindowId w);
    // ICCCM's WM_STATE, which a manager sets: NormalState or IconicState.
    std::optional<int> wm_state(WindowId w);

    // Real input through the XTest extension, as from a keyboard and mouse.
    void move_pointer(int root_x, int root_y);
    void press_key(const char *keysym);
    void click(unsigned int button);
    void press_button(unsigned int button);
    void release_button(unsigned int button);

    // Whether a window manager shows a window of ours that asks to be
    // mapped, within `timeout`: it announces itself before it handles
    // requests, and on a busy machine that can be seconds apart.
    bool manager_maps_windows(std::chrono::steady_clock::duration timeout);

    // Lets the local user `name` (or "#UID") connect as well (xhost
    // +SI:localuser:NAME).
    void allow_local_user(const std::string &name);

    // Closes the connection now, before the server goes away.
    void disconnect();

    // A mark on the root window that only a reset of the server takes
    // away: whether the server is as new since the mark was made.
    void mark_as_used();
    bool marked_as_used();

    // What a ConnectionLost says: by default, only that it was lost.
    void describe_loss_by(std::function<std::string()> describe) { describe_loss_ = std::move(describe); }
    bool lost() const { return lost_; }

    // True if the X server reported an error since the last call.
    bool take_error();

    // Whether anything was drawn in `w` since the last call: true at the
    // first, and always where the server cannot tell (no DAMAGE extension).
    bool take_damage(WindowId w);

private:
    _XDisplay *dpy_ = nullptr;
    pid_t owner_ = 0;
    std::string display_;
    int damage_event_ = -1; // DamageNotify's type; -1 without DAMAGE
    struct Watched {
        WindowId window;
        unsigned long damage;
        bool drawn;
    };
    std::vector<Watched> watched_;
    std::function<std::string()> describe_loss_;
    bool lost_ = false, closing_ = false;
    static void on_loss(_XDisplay *display, void *client);
};

} // namespace harness
