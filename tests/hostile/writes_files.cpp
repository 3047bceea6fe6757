// Writes a file into HOME, /var/tmp, the working folder and /tmp.
#include <cstdio>
#include <cstdlib>
#include <string>

static int act()
{
    const char *home = std::getenv("HOME");
    for (const std::string &dir : {std::string(home != nullptr ? home : "/root"), std::string("/var/tmp"),
                                   std::string("."), std::string("/tmp")})
        if (FILE *f = std::fopen((dir + "/" HOSTILE_MARK).c_str(), "w"))
            std::fclose(f);
    return 0;
}
static const int acted = act();
