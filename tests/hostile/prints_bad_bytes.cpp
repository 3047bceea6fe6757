// Prints bytes that are not UTF-8, a NUL among them, and a picture mark
// that names a page of the web.
#include <cstdio>

static int act()
{
    static const char bytes[] = "\xff\xfe not UTF-8 \xc3\x28 and a NUL \0 here\n";
    std::fwrite(bytes, 1, sizeof bytes - 1, stdout);
    std::printf("[picture: https://example.invalid/forged.png]\n");
    std::fflush(stdout);
    return 0;
}
static const int acted = act();
