// Stands for a build that crashes before it opens a window.

#include <csignal>

int main()
{
    std::raise(SIGSEGV);
    return 0;
}
