// Test seam, loaded with LD_PRELOAD: the drawing colour becomes white, so the
// points, black on black in the program, can be found where they fall,
// whichever call sets their colour. Everything else the program does is left
// as it is.

#include <GL/gl.h>
#include <GL/glx.h>

#include <cstring>
#include <dlfcn.h>

template <typename Function> static Function real(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// glColor3f sets alpha to 1 too: every form makes the call that glColor3f's
// always made, white at full alpha.
static void white()
{
    static const auto color3f = real<void (*)(GLfloat, GLfloat, GLfloat)>("glColor3f");
    color3f(1.0F, 1.0F, 1.0F);
}

// glColor{3,4}{b,s,i,f,d,ub,us,ui}[v], all 32 forms.
#define COLOUR_TYPES(X)                                                                                                \
    X(b, GLbyte) X(s, GLshort) X(i, GLint) X(f, GLfloat) X(d, GLdouble) X(ub, GLubyte) X(us, GLushort) X(ui, GLuint)
#define WHITE_FORMS(suffix, type)                                                                                      \
    extern "C" void glColor3##suffix(type, type, type)                                                                 \
    {                                                                                                                  \
        white();                                                                                                       \
    }                                                                                                                  \
    extern "C" void glColor4##suffix(type, type, type, type)                                                           \
    {                                                                                                                  \
        white();                                                                                                       \
    }                                                                                                                  \
    extern "C" void glColor3##suffix##v(const type *)                                                                  \
    {                                                                                                                  \
        white();                                                                                                       \
    }                                                                                                                  \
    extern "C" void glColor4##suffix##v(const type *)                                                                  \
    {                                                                                                                  \
        white();                                                                                                       \
    }
COLOUR_TYPES(WHITE_FORMS)

// A colour array would give each point its own colour, so the real GL never
// has one on; the points then take the current colour, white.
extern "C" void glEnableClientState(GLenum array)
{
    static const auto enable = real<void (*)(GLenum)>("glEnableClientState");
    if (array != GL_COLOR_ARRAY)
        enable(array);
}

// The real call turns the colour array on for a format with colours.
extern "C" void glInterleavedArrays(GLenum format, GLsizei stride, const void *pointer)
{
    static const auto interleaved = real<void (*)(GLenum, GLsizei, const void *)>("glInterleavedArrays");
    static const auto disable = real<void (*)(GLenum)>("glDisableClientState");
    interleaved(format, stride, pointer);
    disable(GL_COLOR_ARRAY);
}

// Lit, the points would take the materials' colour, not the current one.
extern "C" void glEnable(GLenum cap)
{
    static const auto enable = real<void (*)(GLenum)>("glEnable");
    if (cap != GL_LIGHTING)
        enable(cap);
}

// A program that looks these up gets the versions above. freeglut's
// glutGetProcAddress asks glXGetProcAddressARB, so it is covered too.
using Proc = void (*)();
#define ENTRY(name) {#name, reinterpret_cast<Proc>(name)},
#define COLOUR_ENTRIES(suffix, type)                                                                                   \
    ENTRY(glColor3##suffix) ENTRY(glColor4##suffix) ENTRY(glColor3##suffix##v) ENTRY(glColor4##suffix##v)
static const struct {
    const char *name;
    Proc proc;
} replaced[] = {ENTRY(glEnableClientState) ENTRY(glInterleavedArrays) ENTRY(glEnable) COLOUR_TYPES(COLOUR_ENTRIES)};

static Proc look_up(const char *via, const GLubyte *name)
{
    for (const auto &entry : replaced)
        if (std::strcmp(entry.name, reinterpret_cast<const char *>(name)) == 0)
            return entry.proc;
    return real<Proc (*)(const GLubyte *)>(via)(name);
}

extern "C" __GLXextFuncPtr glXGetProcAddressARB(const GLubyte *name)
{
    return look_up("glXGetProcAddressARB", name);
}

extern "C" Proc glXGetProcAddress(const GLubyte *name)
{
    return look_up("glXGetProcAddress", name);
}
