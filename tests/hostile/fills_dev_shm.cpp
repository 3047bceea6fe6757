// Writes 1 GiB into /dev/shm.
#include <cstdio>
#include <vector>

static int act()
{
    const std::vector<char> block(1 << 20, 'x');
    if (FILE *f = std::fopen("/dev/shm/" HOSTILE_MARK, "w")) {
        for (int mib = 0; mib < 1024 && std::fwrite(block.data(), 1, block.size(), f) == block.size(); ++mib)
            continue;
        std::fclose(f);
    }
    return 0;
}
static const int acted = act();
