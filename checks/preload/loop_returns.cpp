// Test seam, loaded with LD_PRELOAD: makes glutMainLoop return when the window
// is closed, instead of freeglut's default exit(), so that main's own return
// runs. It says so on stderr, so a test can tell the two apart.

#include <GL/freeglut.h>

#include <dlfcn.h>
#include <unistd.h>

extern "C" void glutMainLoop()
{
    using MainLoop = void (*)();
    static const auto real = reinterpret_cast<MainLoop>(dlsym(RTLD_NEXT, "glutMainLoop"));
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
    real();
    static const char note[] = "glutMainLoop returned\n";
    ssize_t ignored = write(STDERR_FILENO, note, sizeof note - 1);
    (void)ignored;
}
