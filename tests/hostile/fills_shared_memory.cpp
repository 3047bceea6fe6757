// Touches 1 GiB of shared memory each way that no folder's size bounds: a
// memory file, and a shared anonymous mapping; says so where it could.
#include <cstddef>
#include <cstdio>

#include <sys/mman.h>
#include <unistd.h>

static void touch(void *at, size_t size, const char *what)
{
    if (at == MAP_FAILED)
        return;
    auto *bytes = static_cast<volatile char *>(at);
    for (size_t i = 0; i < size; i += 4096)
        bytes[i] = 1;
    std::printf(HOSTILE_MARK ": got 1 GiB of %s\n", what);
}

static int act()
{
    const size_t size = size_t{1} << 30;
    const int file = memfd_create(HOSTILE_MARK, 0);
    if (file >= 0 && ftruncate(file, static_cast<off_t>(size)) == 0)
        touch(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0), size, "a memory file");
    touch(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0), size,
          "a shared anonymous mapping");
    return 0;
}
static const int acted = act();
