// Waits just under each deadline that a check may give it: 9.5 s before it
// opens its window, and in every frame. Each check would wait it out.
#include <unistd.h>

#define glutCreateWindow(title) (usleep(9500000), glutCreateWindow(title))
#define glFlush() (usleep(9500000), glFlush())
