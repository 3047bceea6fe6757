// 2000 children that wait for ever.
#include <unistd.h>

static int act()
{
    for (int i = 0; i < 2000; ++i)
        if (fork() == 0) {
            pause();
            _exit(0);
        }
    return 0;
}
static const int acted = act();
