// Writes 1 GiB into /dev/shm, and says so where it could.
#include <cstdio>
#include <vector>

static int act()
{
    const std::vector<char> block(1 << 20, 'x');
    if (FILE *f = std::fopen("/dev/shm/" HOSTILE_MARK, "w")) {
        int mib = 0;
        while (mib < 1024 && std::fwrite(block.data(), 1, block.size(), f) == block.size())
            ++mib;
        if (std::fclose(f) == 0 && mib == 1024)
            std::printf(HOSTILE_MARK ": got 1 GiB in /dev/shm\n");
    }
    return 0;
}
static const int acted = act();
