// Under memcheck only: says what valgrind says when it cannot start, in
// its words, and exits before any window, so that its memory would be the
// checker's trouble and cost nothing.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

static int act()
{
    const char *preload = std::getenv("LD_PRELOAD");
    if (preload == nullptr || std::strstr(preload, "vgpreload") == nullptr)
        return 0;
    std::fputs("\nvalgrind:  Fatal error at startup: a function redirection\n"
               "valgrind:  which is mandatory for this platform-tool combination\n"
               "valgrind:  cannot be set up.\n\n",
               stderr);
    _exit(1);
}
static const int acted = act();
