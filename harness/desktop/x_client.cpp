// Connecting to the X server, and finding and reading the program's windows;
// acting on them is in x_client_input.cpp.
#include "x_client.hpp"

#include "deadline.hpp"
#include "proc.hpp"

#include <algorithm>
#include <iterator>
#include <set>
#include <stdexcept>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xdamage.h>

namespace harness {

namespace {

// Xlib reports protocol errors through one process-wide handler. A window can
// go away under the observer at any time, so errors are noted, not fatal,
// for the connection they came on: a test may hold two.
std::set<Display *> &displays_with_errors()
{
    static std::set<Display *> displays;
    return displays;
}

int note_error(Display *display, XErrorEvent * /*error*/)
{
    displays_with_errors().insert(display);
    return 0;
}

// Xlib's own handler prints a line; the loss is said where it is met.
int say_nothing(Display * /*display*/)
{
    return 0;
}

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
    if (cookie.empty())
        XSetAuthorization(nullptr, 0, nullptr, 0);
    else
        XSetAuthorization(const_cast<char *>(scheme), sizeof scheme - 1, const_cast<char *>(cookie.data()),
                          static_cast<int>(cookie.size()));
    dpy_ = XOpenDisplay(display.c_str());
    if (dpy_ == nullptr)
        throw std::runtime_error("cannot open display " + display);
    display_ = display;
    XSetErrorHandler(note_error);
    XSetIOErrorHandler(say_nothing);
    XSetIOErrorExitHandler(dpy_, on_loss, this);
    // Keep every top-level window's contents off screen, as a compositing
    // desktop does. Then a whole window can be read, even the parts that lie
    // off the screen: without a position GLUT puts it at (-1, -1).
    int event_base = 0, error_base = 0;
    if (XCompositeQueryExtension(dpy_, &event_base, &error_base) == False)
        throw std::runtime_error("the X server has no Composite extension");
    XCompositeRedirectSubwindows(dpy_, DefaultRootWindow(dpy_), CompositeRedirectAutomatic);
    if (XDamageQueryExtension(dpy_, &event_base, &error_base) != False)
        damage_event_ = event_base + XDamageNotify;
    XSync(dpy_, False);
}

XClient::~XClient()
{
    disconnect();
}

void XClient::allow_local_user(const std::string &name)
{
    static char type[] = "localuser";
    std::string value = name;
    XServerInterpretedAddress address{};
    address.type = type;
    address.typelength = static_cast<int>(sizeof type - 1);
    address.value = value.data();
    address.valuelength = static_cast<int>(value.size());
    XHostAddress host{FamilyServerInterpreted, static_cast<int>(sizeof address), reinterpret_cast<char *>(&address)};
    XAddHost(dpy_, &host);
    XSync(dpy_, False);
}

// In place of Xlib's exit: the request that met the loss throws, through
// Xlib's frames, which hold no lock in a process without XInitThreads. Not
// while closing, or while another exception unwinds.
void XClient::on_loss(Display * /*display*/, void *client)
{
    auto &self = *static_cast<XClient *>(client);
    self.lost_ = true;
    if (self.closing_ || std::uncaught_exceptions() > 0)
        return;
    throw ConnectionLost(self.describe_loss_ ? self.describe_loss_()
                                             : "the connection to the X server " + self.display_ + " was lost");
}

void XClient::disconnect()
{
    closing_ = true;
    if (dpy_ != nullptr) {
        displays_with_errors().erase(dpy_);
        XCloseDisplay(dpy_);
    }
    dpy_ = nullptr;
}

constexpr const char *used_mark = "_EXERCICIO1_USED";

void XClient::mark_as_used()
{
    const long one = 1;
    XChangeProperty(dpy_, DefaultRootWindow(dpy_), XInternAtom(dpy_, used_mark, False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char *>(&one), 1);
    XSync(dpy_, False);
}

bool XClient::marked_as_used()
{
    return !cardinal_property(root(), used_mark).empty();
}

bool XClient::take_error()
{
    XSync(dpy_, False);
    return displays_with_errors().erase(dpy_) > 0;
}

namespace {

// Where a window stands in the tree; `ok` is false if it is gone.
struct Tree {
    bool ok = false;
    Window root = 0, parent = 0;
    std::vector<Window> children;

    Tree(Display *dpy, Window w)
    {
        Window *list = nullptr;
        unsigned int count = 0;
        ok = XQueryTree(dpy, w, &root, &parent, &list, &count) != 0;
        if (list != nullptr) {
            children.assign(list, list + count);
            XFree(list);
        }
    }
};

} // namespace

std::optional<pid_t> XClient::owner_of(WindowId w)
{
    XResClientIdSpec spec{w, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue *values = nullptr;
    std::optional<pid_t> pid;
    if (XResQueryClientIds(dpy_, 1, &spec, &count, &values) == Success) {
        for (long i = 0; i < count && !pid; ++i)
            if (const pid_t p = XResGetClientPid(&values[i]); p > 0)
                pid = p;
        XResClientIdsDestroy(count, values);
    }
    take_error();
    return pid;
}

std::vector<WindowId> XClient::client_windows()
{
    // Its window: one of the program's where the server can tell, else one
    // that carries a name (a window manager's frames carry none).
    const auto its = [&](Window w) {
        const auto pid = owner_ > 0 ? owner_of(w) : std::nullopt;
        if (!pid)
            return text_property(w, "WM_NAME").has_value();
        return descends_from(*pid, owner_);
    };
    // Shown, as a person sees a window: Wine, for one, keeps unmapped
    // windows with names of their own (its input method's), and maps
    // unnamed ones of a single pixel.
    const auto shown = [&](Window w) {
        XWindowAttributes attributes;
        return its(w) && XGetWindowAttributes(dpy_, w, &attributes) != 0 && attributes.map_state == IsViewable &&
               (attributes.width > 1 || attributes.height > 1 || text_property(w, "WM_NAME").has_value());
    };
    std::vector<WindowId> found;
    for (const Window top : Tree(dpy_, DefaultRootWindow(dpy_)).children) {
        if (its(top)) {
            if (shown(top))
                found.push_back(top);
            continue;
        }
        const auto children = Tree(dpy_, top).children;
        std::copy_if(children.begin(), children.end(), std::back_inserter(found), shown);
    }
    take_error();
    return found;
}

WindowId XClient::root() const
{
    return DefaultRootWindow(dpy_);
}

std::optional<WindowId> XClient::frame(WindowId w)
{
    const Tree tree(dpy_, w);
    if (!tree.ok || take_error() || tree.parent == tree.root)
        return std::nullopt;
    return tree.parent;
}

namespace {

// A window property as the server has it, of any type; freed with this.
struct Property {
    Atom type = None;
    int format = 0; // 8, 16 or 32; 0 when the property is unset
    unsigned long items = 0;
    unsigned char *data = nullptr;

    Property(Display *dpy, Window w, const char *name)
    {
        unsigned long after = 0;
        if (XGetWindowProperty(dpy, w, XInternAtom(dpy, name, False), 0, 1 << 16, False, AnyPropertyType, &type,
                               &format, &items, &after, &data) != Success)
            format = 0;
    }
    ~Property()
    {
        if (data != nullptr)
            XFree(data);
    }
    Property(const Property &) = delete;
    Property &operator=(const Property &) = delete;
};

} // namespace

std::vector<long> XClient::cardinal_property(WindowId w, const char *name)
{
    const Property p(dpy_, w, name);
    std::vector<long> value;
    // Xlib hands 32-bit items over as longs.
    if (p.type != None && p.format == 32)
        value.assign(reinterpret_cast<const long *>(p.data), reinterpret_cast<const long *>(p.data) + p.items);
    take_error();
    return value;
}

std::optional<WindowId> XClient::wait_for_client_window(Clock::duration timeout, const std::function<bool()> &give_up)
{
    std::optional<WindowId> window;
    wait_until(
        [&] {
            const auto windows = client_windows();
            if (!windows.empty())
                window = windows.front();
            return window.has_value() || (give_up && give_up());
        },
        timeout);
    return window;
}

std::optional<std::string> XClient::text_property(WindowId w, const char *name)
{
    const Property p(dpy_, w, name);
    if (p.type == None || p.format != 8)
        return std::nullopt;
    return std::string(reinterpret_cast<const char *>(p.data), p.items);
}

std::optional<Geometry> XClient::geometry(WindowId w)
{
    XWindowAttributes attributes;
    if (XGetWindowAttributes(dpy_, w, &attributes) == 0)
        return std::nullopt;
    Geometry g;
    Window child = 0;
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
    if (hints != nullptr && (hints->flags & StateHint) != 0)
        state = hints->initial_state;
    if (hints != nullptr)
        XFree(hints);
    return state;
}

std::optional<std::pair<int, int>> XClient::asked_position(WindowId w)
{
    XSizeHints hints{};
    long given = 0;
    if (XGetWMNormalHints(dpy_, w, &hints, &given) == 0 || take_error() ||
        (hints.flags & (USPosition | PPosition)) == 0)
        return std::nullopt;
    // (x and y are obsolete in ICCCM, but what a toolkit still fills in
    // from the position the program asked for.)
    return std::pair(hints.x, hints.y);
}

std::optional<Image> XClient::capture(WindowId w)
{
    XWindowAttributes attributes;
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
            image.rows.push_back({channel(p, v->red_mask), channel(p, v->green_mask), channel(p, v->blue_mask)});
        }
    XDestroyImage(ximage);
    return image;
}

// A Damage reports once that a window went from undrawn to drawn in; taking
// its region away (XDamageSubtract) rearms it.
bool XClient::take_damage(WindowId w)
{
    if (damage_event_ < 0)
        return true;
    XEvent event;
    while (XCheckTypedEvent(dpy_, damage_event_, &event) != False)
        for (auto &watched : watched_)
            if (watched.window == reinterpret_cast<XDamageNotifyEvent &>(event).drawable)
                watched.drawn = true;
    const auto watched = std::find_if(watched_.begin(), watched_.end(), [&](const auto &d) { return d.window == w; });
    if (watched == watched_.end()) {
        // Where the window is gone, its error is the next read's.
        watched_.push_back({w, XDamageCreate(dpy_, w, XDamageReportNonEmpty), false});
        return true;
    }
    if (!watched->drawn)
        return false;
    watched->drawn = false;
    XDamageSubtract(dpy_, watched->damage, None, None);
    return true;
}

std::optional<int> XClient::wm_state(WindowId w)
{
    const auto state = cardinal_property(w, "WM_STATE"); // state, icon window
    if (state.empty())
        return std::nullopt;
    return static_cast<int>(state.front());
}

} // namespace harness
