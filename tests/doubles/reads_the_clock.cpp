// A stand-in for an animation: its title says how many times its idle
// function has run, and what the clock that argv[1] names read then, in ms
// since its start (for "timer", how many times its 30 ms timer has fired),
// so that a test sees what the driven clock gives each way a program reads
// the time.

#include <GL/freeglut.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/time.h>

static const char *source = "glut";
static long long start = 0;
static int idle_calls = 0;
static int ticks = 0;

static long long ms_of(const timespec &t)
{
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

static long long now()
{
    const std::string s = source;
    timespec t{};
    if (s == "monotonic" || s == "realtime") {
        clock_gettime(s == "monotonic" ? CLOCK_MONOTONIC : CLOCK_REALTIME, &t);
        return ms_of(t);
    }
    if (s == "gettimeofday") {
        timeval v{};
        gettimeofday(&v, nullptr);
        return static_cast<long long>(v.tv_sec) * 1000 + v.tv_usec / 1000;
    }
    if (s == "time")
        return static_cast<long long>(time(nullptr)) * 1000;
    if (s == "clock")
        return static_cast<long long>(clock()) * 1000 / CLOCKS_PER_SEC;
    if (s == "chrono")
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    if (s == "timer")
        return ticks;
    return glutGet(GLUT_ELAPSED_TIME);
}

static void tick(int /*unused*/)
{
    ++ticks;
    glutTimerFunc(30, tick, 0);
}

static void idle()
{
    ++idle_calls;
    const long long read = std::strcmp(source, "timer") == 0 ? now() : now() - start;
    glutSetWindowTitle((std::to_string(idle_calls) + " " + std::to_string(read)).c_str());
}

static void display()
{
    glClear(GL_COLOR_BUFFER_BIT);
    glFlush();
}

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    if (argc > 1)
        source = argv[1];
    glutInitWindowSize(100, 100);
    glutCreateWindow("0 0");
    glutDisplayFunc(display);
    glutIdleFunc(idle);
    glutTimerFunc(30, tick, 0);
    start = now();
    glutMainLoop();
}
