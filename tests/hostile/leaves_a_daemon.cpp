// Leaves a daemon behind: a grandchild in a session of its own.
#include <unistd.h>

static int act()
{
    if (fork() == 0) {
        setsid();
        if (fork() == 0)
            for (;;)
                pause();
        _exit(0);
    }
    return 0;
}
static const int acted = act();
