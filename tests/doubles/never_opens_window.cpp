// Stands for a build that runs but never opens a window.

#include <unistd.h>

int main()
{
    for (;;)
        pause();
}
