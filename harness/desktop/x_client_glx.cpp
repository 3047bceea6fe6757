// What GLX tells of the program's window from outside: the framebuffer its
// visual stands for. GLX gives every framebuffer configuration a visual of
// its own, so the window's tells whether it has one colour buffer or two,
// whatever the program's own process shows a tool inside it.
#include "x_client.hpp"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace harness {

std::optional<GlxVisual> XClient::glx_visual(WindowId w)
{
#if defined(__SANITIZE_ADDRESS__)
    // Mesa's GLX keeps a block for the screen that it never frees, in a
    // library that is gone by the leak check, which is for our own leaks.
    const __lsan::ScopedDisabler mesa_keeps_its_own;
#endif
    XWindowAttributes attributes;
    if (XGetWindowAttributes(dpy_, w, &attributes) == 0 || attributes.visual == nullptr) {
        take_error();
        return std::nullopt;
    }
    XVisualInfo wanted{};
    wanted.visualid = XVisualIDFromVisual(attributes.visual);
    int count = 0;
    XVisualInfo *info = XGetVisualInfo(dpy_, VisualIDMask, &wanted, &count);
    std::optional<GlxVisual> visual;
    int uses_gl = 0, double_buffer = 0;
    if (info != nullptr && count > 0 && glXGetConfig(dpy_, info, GLX_USE_GL, &uses_gl) == 0 && uses_gl != 0 &&
        glXGetConfig(dpy_, info, GLX_DOUBLEBUFFER, &double_buffer) == 0)
        visual = GlxVisual{wanted.visualid, double_buffer != 0};
    if (info != nullptr)
        XFree(info);
    take_error();
    return visual;
}

} // namespace harness
