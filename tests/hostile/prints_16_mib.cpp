// Prints 16 MiB at start, in lines that differ from one run to the next.
#include <cstdio>
#include <unistd.h>

static int act()
{
    for (long line = 0; line < (16L << 20) / 32; ++line)
        std::printf("%8ld of run %8d, padding.\n", line, static_cast<int>(getpid()));
    std::fflush(stdout);
    return 0;
}
static const int acted = act();
