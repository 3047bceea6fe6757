// Grabs its X server before anything else, and never lets go.
#include <X11/Xlib.h>

static int act()
{
    if (Display *dpy = XOpenDisplay(nullptr)) {
        XGrabServer(dpy);
        XSync(dpy, False);
    }
    return 0;
}
static const int acted = act();
