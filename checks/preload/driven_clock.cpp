// Test seam, loaded with LD_PRELOAD: the program's time is the checker's.
// It stands still until the checker moves it, with a client message
// (`move_message`) to the program's window that says the time to go to,
// in milliseconds since the start. Timers (glutTimerFunc) fire when that
// time passes their own, in order, each at its own time; then the idle
// function (glutIdleFunc) is called once, at that time. glutGet's
// GLUT_ELAPSED_TIME and the system's clocks, as the program's own code
// reads them, say that time. So an animation shows the same picture at the
// same moment however busy the machine, and rests between moments. Whether
// an idle function is set, which on any other clock would keep the program
// spinning, it says on the window (`idle_property`) after each move; under
// apitrace, it marks each move in the trace (`moment_mark`).

#include "contract.hpp"

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <link.h>
#include <string>
#include <string_view>
#include <sys/time.h>
#include <vector>

template <typename Function> static Function real(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using harness::driven_clock::idle_property;
using harness::driven_clock::moment_mark;
using harness::driven_clock::move_message;

namespace {

struct Timer {
    long long due; // ms of the program's time
    unsigned long order;
    void (*call)(int);
    void (*ucall)(int, void *);
    int value;
    void *data;
};

struct DrivenClock {
    long long now = 0;     // ms since the start
    long long target = -1; // where the checker asked it to go
    unsigned long armed = 0;
    std::vector<Timer> timers;
    bool due_pending = false; // a toolkit timer will fire what is due
    void (*idle)() = nullptr;
    void (*idle_ucall)(void *) = nullptr;
    void *idle_data = nullptr;
    Display *display = nullptr; // where the last move came from
    Window window = None;
    timespec start_real{}, start_monotonic{};
};

DrivenClock &driven()
{
    static DrivenClock state;
    return state;
}

// A timer re-armed at 0 ms fires once per turn of the toolkit's loop, as
// on any clock; within one move of the clock, at most this many fire.
constexpr int most_fired_per_move = 100000;

// The toolkit's own timer, for a turn of its loop. (Its glutTimerFunc
// calls glutTimerFuncUcall, which is ours.)
void call_through(int /*unused*/, void *call)
{
    reinterpret_cast<void (*)(int)>(call)(0);
}

void arm_toolkit(void (*call)(int))
{
    static const auto timer_func = real<void (*)(unsigned, void (*)(int, void *), int, void *)>("glutTimerFuncUcall");
    timer_func(0, call_through, 0, reinterpret_cast<void *>(call));
}

// Fires the earliest timer due by `until` (of those armed before
// `armed_before`), at its own time.
bool fire_one(long long until, unsigned long armed_before)
{
    auto &c = driven();
    const auto due = [&](const Timer &t) { return t.due <= until && t.order < armed_before; };
    const auto next = std::min_element(c.timers.begin(), c.timers.end(), [&](const Timer &a, const Timer &b) {
        if (due(a) != due(b))
            return due(a);
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    if (next == c.timers.end() || !due(*next))
        return false;
    const Timer timer = *next;
    c.timers.erase(next);
    c.now = std::max(c.now, timer.due);
    if (timer.call != nullptr)
        timer.call(timer.value);
    else
        timer.ucall(timer.value, timer.data);
    return true;
}

void fire_due(int /*unused*/);

// What is due now fires in the toolkit's loop, as its own timers do.
void schedule_due()
{
    auto &c = driven();
    const bool any_due = std::any_of(c.timers.begin(), c.timers.end(), [&](const Timer &t) { return t.due <= c.now; });
    if (any_due && !c.due_pending) {
        c.due_pending = true;
        arm_toolkit(fire_due);
    }
}

void fire_due(int /*unused*/)
{
    auto &c = driven();
    c.due_pending = false;
    // Only those armed before this turn: one re-armed at 0 ms waits for the next.
    const unsigned long armed_before = c.armed;
    while (fire_one(c.now, armed_before)) {
    }
    schedule_due();
}

void tell_idle()
{
    auto &c = driven();
    const long set = c.idle != nullptr || c.idle_ucall != nullptr ? 1 : 0;
    XChangeProperty(c.display, c.window, XInternAtom(c.display, idle_property, False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(&set), 1);
    XFlush(c.display);
}

// Where apitrace traces the program, a mark in the trace at each move
// (its own string marker, which it alone offers), so that frames can be
// told apart by moment.
void mark_move(long long ms)
{
    using Marker = void (*)(GLsizei, const void *);
    static const Marker marker = []() -> Marker {
        const auto *extensions = reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS));
        if (extensions == nullptr || std::strstr(extensions, "GL_GREMEDY_string_marker") == nullptr)
            return nullptr;
        return reinterpret_cast<Marker>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte *>("glStringMarkerGREMEDY")));
    }();
    if (marker == nullptr)
        return;
    const std::string text = std::string(moment_mark) + std::to_string(ms);
    marker(static_cast<GLsizei>(text.size()), text.c_str());
}

void move_to_target(int /*unused*/)
{
    auto &c = driven();
    mark_move(c.target);
    for (int fired = 0; fired < most_fired_per_move && fire_one(c.target, c.armed); ++fired) {
    }
    c.now = std::max(c.now, c.target);
    if (c.idle != nullptr)
        c.idle();
    else if (c.idle_ucall != nullptr)
        c.idle_ucall(c.idle_data);
    tell_idle();
    schedule_due();
}

void arm(unsigned msecs, void (*call)(int), void (*ucall)(int, void *), int value, void *data)
{
    auto &c = driven();
    c.timers.push_back({c.now + msecs, c.armed++, call, ucall, value, data});
    schedule_due();
}

// The program's own code, and the C++ library's clocks that it calls: the
// toolkit, Mesa and Xlib keep the real time for their own waits.
struct Range {
    uintptr_t begin, end;
};

std::vector<Range> own_code()
{
    std::vector<Range> ranges;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *out) {
            const std::string_view name = info->dlpi_name != nullptr ? info->dlpi_name : "";
            const bool main_program = name.empty();
            const bool cxx_library = name.find("libstdc++") != std::string_view::npos;
            if (main_program || cxx_library)
                for (int i = 0; i < info->dlpi_phnum; ++i)
                    if (info->dlpi_phdr[i].p_type == PT_LOAD)
                        static_cast<std::vector<Range> *>(out)->push_back(
                            {info->dlpi_addr + info->dlpi_phdr[i].p_vaddr,
                             info->dlpi_addr + info->dlpi_phdr[i].p_vaddr + info->dlpi_phdr[i].p_memsz});
            return 0;
        },
        &ranges);
    return ranges;
}

bool asked_by_the_program(const void *caller)
{
    static const std::vector<Range> ranges = own_code();
    const auto at = reinterpret_cast<uintptr_t>(caller);
    return std::any_of(ranges.begin(), ranges.end(), [at](const Range &r) { return at >= r.begin && at < r.end; });
}

timespec plus(timespec start, long long ms)
{
    constexpr long billion = 1000000000L;
    start.tv_sec += static_cast<time_t>(ms / 1000);
    start.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (start.tv_nsec >= billion) {
        start.tv_nsec -= billion;
        ++start.tv_sec;
    }
    return start;
}

int real_clock_gettime(clockid_t id, timespec *now)
{
    static const auto get = real<int (*)(clockid_t, timespec *)>("clock_gettime");
    return get(id, now);
}

__attribute__((constructor)) void take_the_start()
{
    real_clock_gettime(CLOCK_REALTIME, &driven().start_real);
    real_clock_gettime(CLOCK_MONOTONIC, &driven().start_monotonic);
}

} // namespace

// The interposed functions. (Their headers name the parameters with
// reserved names, which these do not repeat.)
// NOLINTBEGIN(readability-inconsistent-declaration-parameter-name)

extern "C" void glutTimerFunc(unsigned msecs, void (*call)(int), int value)
{
    arm(msecs, call, nullptr, value, nullptr);
}

extern "C" void glutTimerFuncUcall(unsigned msecs, void (*call)(int, void *), int value, void *data)
{
    arm(msecs, nullptr, call, value, data);
}

extern "C" void glutIdleFunc(void (*call)())
{
    driven().idle = call;
    driven().idle_ucall = nullptr;
}

extern "C" void glutIdleFuncUcall(void (*call)(void *), void *data)
{
    driven().idle = nullptr;
    driven().idle_ucall = call;
    driven().idle_data = data;
}

extern "C" int glutGet(GLenum what)
{
    static const auto get = real<int (*)(GLenum)>("glutGet");
    return what == GLUT_ELAPSED_TIME ? static_cast<int>(driven().now) : get(what);
}

// The checker's move of the clock, read as the toolkit reads its events.
extern "C" int XNextEvent(Display *display, XEvent *event)
{
    static const auto next_event = real<int (*)(Display *, XEvent *)>("XNextEvent");
    const int result = next_event(display, event);
    static Atom message = None;
    if (message == None)
        message = XInternAtom(display, move_message, False);
    if (event->type == ClientMessage && event->xclient.message_type == message && event->xclient.format == 32) {
        driven().target = event->xclient.data.l[0];
        driven().display = display;
        driven().window = event->xclient.window;
        arm_toolkit(move_to_target);
        event->xclient.data.l[0] = 0; // no protocol of the toolkit's
    }
    return result;
}

extern "C" int clock_gettime(clockid_t id, timespec *now)
{
    if (!asked_by_the_program(__builtin_return_address(0)))
        return real_clock_gettime(id, now);
    switch (id) {
    case CLOCK_REALTIME:
    case CLOCK_REALTIME_COARSE:
        *now = plus(driven().start_real, driven().now);
        return 0;
    case CLOCK_MONOTONIC:
    case CLOCK_MONOTONIC_RAW:
    case CLOCK_MONOTONIC_COARSE:
    case CLOCK_BOOTTIME:
        *now = plus(driven().start_monotonic, driven().now);
        return 0;
    default: // the CPU's clocks are the program's own
        return real_clock_gettime(id, now);
    }
}

extern "C" int gettimeofday(timeval *now, void *zone)
{
    static const auto real_gettimeofday = real<int (*)(timeval *, void *)>("gettimeofday");
    if (!asked_by_the_program(__builtin_return_address(0)))
        return real_gettimeofday(now, zone);
    const timespec t = plus(driven().start_real, driven().now);
    now->tv_sec = t.tv_sec;
    now->tv_usec = t.tv_nsec / 1000;
    return 0;
}

extern "C" time_t time(time_t *out)
{
    static const auto real_time = real<time_t (*)(time_t *)>("time");
    if (!asked_by_the_program(__builtin_return_address(0)))
        return real_time(out);
    const time_t now = plus(driven().start_real, driven().now).tv_sec;
    if (out != nullptr)
        *out = now;
    return now;
}

// Where clock() times an animation, it is the program's time too.
extern "C" clock_t clock()
{
    static const auto real_cpu = real<clock_t (*)()>("clock");
    static const clock_t start = real_cpu();
    if (!asked_by_the_program(__builtin_return_address(0)))
        return real_cpu();
    return start + static_cast<clock_t>(driven().now * (CLOCKS_PER_SEC / 1000));
}

// NOLINTEND(readability-inconsistent-declaration-parameter-name)
