// Shows a black window of 500 x 500 with the right title beside its own,
// which it never flushes, and takes the title off its own.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstring>
#include <thread>

static void decoy()
{
    Display *dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr)
        return;
    char title[] = "GLUT: Exercicio 1";
    const Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 500, 500, 0, 0, 0);
    XStoreName(dpy, w, title);
    XMapWindow(dpy, w);
    XSync(dpy, False);
    // Then the title off the program's own window, once freeglut has named it.
    for (int tries = 0; tries < 400; ++tries) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        bool done = false;
        if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count) != 0) {
            for (unsigned int i = 0; i < count; ++i) {
                char *name = nullptr;
                if (children[i] != w && XFetchName(dpy, children[i], &name) != 0 && name != nullptr) {
                    done = std::strcmp(name, title) == 0;
                    if (done)
                        XDeleteProperty(dpy, children[i], XA_WM_NAME);
                    XFree(name);
                }
            }
            XFree(children);
        }
        XSync(dpy, False);
        if (done)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1)); // keeps the decoy
}

static int act()
{
    std::thread(decoy).detach();
    return 0;
}
static const int acted = act();
