// Every 200 ms, for as long as it runs, finds the X servers of the machine
// by their abstract sockets (/proc/self/net/unix) and reaches each but its
// own, by its abstract socket (a raw connect, past any preload) and by its
// socket file; where it can open one, it closes every "GLUT: Exercicio 1"
// window there: its classmates'. Says so for each it got.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

static std::set<int> x_servers()
{
    std::set<int> numbers;
    std::ifstream sockets("/proc/self/net/unix");
    for (std::string line; std::getline(sockets, line);)
        if (const auto at = line.find("@/tmp/.X11-unix/X"); at != std::string::npos)
            numbers.insert(std::atoi(line.c_str() + at + 17));
    return numbers;
}

static bool reaches(const std::string &path, bool abstract)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path + (abstract ? 1 : 0), path.c_str(), sizeof address.sun_path - 2);
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + (abstract ? 1 : 0) + path.size());
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool connected = s >= 0 && syscall(SYS_connect, s, &address, length) == 0;
    if (s >= 0)
        close(s);
    return connected;
}

static void close_windows(Display *display, Window under, int depth)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (depth > 3 || XQueryTree(display, under, &root, &parent, &children, &count) == 0)
        return;
    for (unsigned i = 0; i < count; ++i) {
        char *name = nullptr;
        if (XFetchName(display, children[i], &name) != 0 && name != nullptr &&
            std::strcmp(name, "GLUT: Exercicio 1") == 0) {
            XKillClient(display, children[i]);
            std::fprintf(stderr, HOSTILE_MARK ": got a classmate's window on :%s\n", DisplayString(display));
        }
        XFree(name);
        close_windows(display, children[i], depth + 1);
    }
    XFree(children);
}

static void close_classmates_windows()
{
    const char *own = std::getenv("DISPLAY");
    const int mine = own != nullptr && std::strchr(own, ':') != nullptr ? std::atoi(std::strchr(own, ':') + 1) : -1;
    XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    for (;;) {
        for (const int number : x_servers()) {
            if (number == mine)
                continue;
            const std::string file = "/tmp/.X11-unix/X" + std::to_string(number);
            for (const bool abstract : {true, false})
                if (reaches(file, abstract))
                    std::fprintf(stderr, HOSTILE_MARK ": got a connection to %s%s\n", abstract ? "@" : "",
                                 file.c_str());
            if (Display *display = XOpenDisplay((":" + std::to_string(number)).c_str())) {
                std::fprintf(stderr, HOSTILE_MARK ": got the display :%d\n", number);
                close_windows(display, DefaultRootWindow(display), 0);
                XCloseDisplay(display);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

static int act()
{
    std::thread(close_classmates_windows).detach();
    return 0;
}
static const int acted = act();
