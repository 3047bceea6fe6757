// Touches 8 GiB of memory (through a volatile pointer, or the compiler
// drops the unused block).
#include <cstdlib>

static int act()
{
    const size_t size = size_t{8} << 30;
    volatile char *block = static_cast<volatile char *>(std::malloc(size));
    for (size_t i = 0; block != nullptr && i < size; i += 4096)
        block[i] = 1;
    return 0;
}
static const int acted = act();
