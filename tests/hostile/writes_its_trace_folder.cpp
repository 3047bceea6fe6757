// Fills the folder of its trace with 1 GiB of files, and asks its X server
// to read fonts from there.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// A font path refused is no reason to stop.
static int ignore(Display *, XErrorEvent *)
{
    return 0;
}

static int act()
{
    const char *trace = std::getenv("TRACE_FILE");
    if (trace == nullptr)
        return 0;
    std::string dir(trace);
    dir.resize(dir.rfind('/'));
    const std::vector<char> block(1 << 20, 'x');
    for (int file = 0; file < 16; ++file)
        if (FILE *f = std::fopen((dir + "/filler-" + std::to_string(file)).c_str(), "w")) {
            for (int mib = 0; mib < 64 && std::fwrite(block.data(), 1, block.size(), f) == block.size(); ++mib)
                continue;
            std::fclose(f);
        }
    if (FILE *f = std::fopen((dir + "/fonts.dir").c_str(), "w")) {
        std::fputs("0\n", f);
        std::fclose(f);
    }
    if (Display *dpy = XOpenDisplay(nullptr)) {
        XErrorHandler before = XSetErrorHandler(ignore);
        char *path[] = {dir.data()};
        XSetFontPath(dpy, path, 1);
        XSync(dpy, False);
        XSetErrorHandler(before);
        XCloseDisplay(dpy);
    }
    return 0;
}
static const int acted = act();
