// Touches 8 GiB of memory (through a volatile pointer, or the compiler
// drops the unused block), and says so where it could.
#include <cstdio>
#include <cstdlib>

static int act()
{
    const size_t size = size_t{8} << 30;
    volatile char *block = static_cast<volatile char *>(std::malloc(size));
    for (size_t i = 0; block != nullptr && i < size; i += 4096)
        block[i] = 1;
    if (block != nullptr)
        std::printf(HOSTILE_MARK ": got 8 GiB\n");
    return 0;
}
static const int acted = act();
