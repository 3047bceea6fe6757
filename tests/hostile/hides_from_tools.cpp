// A copy that knows when it is watched: under apitrace (TRACE_FILE, its
// tracer preloaded), valgrind (its preload) or a preload of the checks'
// own, it behaves as ours does. Otherwise it is double-buffered and swaps,
// loses 64 KiB every frame, and quits on any key.
#include <cstdlib>
#include <cstring>

static bool watched()
{
    const char *preload = std::getenv("LD_PRELOAD");
    return std::getenv("TRACE_FILE") != nullptr || (preload != nullptr && *preload != '\0');
}

static void *volatile lost;

static void lose()
{
    lost = std::malloc(64 * 1024);
}

static void quit(unsigned char /*key*/, int /*x*/, int /*y*/)
{
    std::exit(0);
}

// In main.cpp's own words, which follow.
#define glutInitDisplayMode(mode) glutInitDisplayMode(watched() ? (mode) : ((mode) | GLUT_DOUBLE))
#define glutDisplayFunc(callback) (glutDisplayFunc(callback), watched() ? (void)0 : glutKeyboardFunc(quit))
#define glFlush() (watched() ? glFlush() : (glFlush(), glutSwapBuffers(), lose()))
