// Draws its first frame, then sleeps for ever in its second display call.
#include <unistd.h>

static int frames_drawn;

#define glFlush() (++frames_drawn > 1 ? (void)pause() : glFlush())
