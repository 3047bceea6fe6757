// Test seam, loaded with LD_PRELOAD: the drawing colour becomes white, so the
// points, black on black in the program, can be found where they fall.
// Everything else the program does is left as it is.

#include <GL/gl.h>

#include <dlfcn.h>

extern "C" void glColor3f(GLfloat /*red*/, GLfloat /*green*/, GLfloat /*blue*/)
{
    using Color3f = void (*)(GLfloat, GLfloat, GLfloat);
    static const auto real = reinterpret_cast<Color3f>(dlsym(RTLD_NEXT, "glColor3f"));
    real(1.0F, 1.0F, 1.0F);
}
