// A flood of events: the program keeps up, draws the right image for where
// the flood left it, keeps its memory, and uses no CPU at rest.
//
// Each check runs twice: with white points, so that the image shows the
// projection for the last size, and plain, in a run that a program cannot
// tell from any other: one that behaves only when it sees the preload gains
// nothing.

#include "program_under_test.hpp"
#include "reference.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

using namespace harness;

constexpr long mebibyte = 1024L * 1024L;
constexpr int exposes = 10000;
// The flood that memory is measured over: some 1 200 events, fewer than a
// full socket holds.
constexpr int measured_exposes = 1000;
constexpr size_t measured_resizes = 100;

// 249 sizes from 100 to 1299 on each side, in a fixed pseudo-random order:
// sent at once, a burst of more than the program draws while they come.
static const std::vector<std::pair<int, int>> sizes = [] {
    std::vector<std::pair<int, int>> list;
    unsigned state = 12345;
    const auto next = [&state] {
        state = state * 1103515245U + 12345U;
        return static_cast<int>(100 + (state >> 16) % 1200);
    };
    for (int i = 1; i < 250; ++i) {
        const int width = next();
        list.emplace_back(width, next());
    }
    return list;
}();

enum class Points { White, AsDrawn };

static const char *name_of(Points points)
{
    return points == Points::White ? "WhitePoints" : "Plain";
}

static void PrintTo(Points points, std::ostream *os)
{
    *os << name_of(points);
}

class Load : public ProgramTest, public ::testing::WithParamInterface<Points> {
protected:
    Load() : ProgramTest(Behaviour::Load) {}

    // (A scene of another exercise has no drawing colour to make visible:
    // there both runs are plain.)
    static bool white_points() { return GetParam() == Points::White && reference::is_exercise_1(); }

    void SetUp() override
    {
        NEEDS_STILL_PICTURES(); // and it never rests

        NEEDS(start_and_wait_for_window(white_points() ? Launch{{}, {WHITE_POINTS_PRELOAD}, {}} : Launch{}),
              "a window (window)");
        // At rest is this behaviour's own, unless the exercise's program
        // never rests itself.
        ASSERT_HOLDS(wait_until_handled(frame_timeout, !reference::busy()));
        NEEDS(window_is(reference::width(), reference::height()), reference::is_exercise_1()
                                                                      ? N_("a 500 x 500 window (window)")
                                                                      : N_("the reference's window size (window)"));
        if (white_points()) {
            NEEDS(wait_until_lit(500, 500, {{187, 187}, {187, 312}, {312, 312}}),
                  "the points where they belong (geometry)");
        } else {
            x.paint(window, white);
            x.expose(window);
            NEEDS(wait_until_shaped_as_reference("Bare-Expose-1"), "a frame on screen after each redisplay (image)");
        }
    }

    // Waits for one more frame at 800 x 400, which comes after every event
    // sent before it. Where the points are is the geometry's to judge; black
    // ones show only that the frame came.
    ::testing::AssertionResult caught_up()
    {
        x.paint(window, white_points() ? black : white);
        x.expose(window);
        if (white_points())
            return wait_until_lit(800, 400, {{300, 150}, {300, 250}, {500, 250}});
        if (auto frame = wait_until_shaped_as_reference("Bare-Resize-1"); !frame)
            return frame;
        return window_is(800, 400);
    }

    static void report(const char *what, double value, const char *unit)
    {
        std::printf("%s: %.3f %s\n", what, value, unit);
        RecordProperty(what, std::to_string(value));
    }
};

TEST_P(Load, ExposeAndResizeBurstsLeaveItRightAndTheSameSize)
{
    // Warm-up, so that what is measured is growth, not high-water marks
    // that are paid once:
    // - Known limitation of libX11: it keeps the queue entries of handled
    //   events for reuse and never frees them, and it queues at once all
    //   that its socket holds, so a flood raises resident memory by up to
    //   ~1.5 MiB. This flood is sent while the program is stopped, so that
    //   a full socket queues at once (thousands of events), and the flood
    //   measured below is smaller than that.
    // - The allocator's mark for the driver's buffers at the largest sizes.
    x.resize(window, 800, 400);
    NEEDS(caught_up(), "the points where they belong at 800 x 400 (geometry)");
    const long memory_at_start = program->resident_bytes();
    program->signal(SIGSTOP);
    x.expose(window, exposes);
    program->signal(SIGCONT);
    ASSERT_HOLDS(caught_up());
    for (const auto &[width, height] : {std::pair{1299, 1299}, {100, 1299}, {1299, 100}}) {
        x.resize(window, width, height);
        x.expose(window);
    }
    x.resize(window, 800, 400);
    ASSERT_HOLDS(caught_up());

    // Memory is measured over a flood that the program meets all at once,
    // sent while it is stopped: then the toolkit draws it in the same few
    // frames however busy the machine is. Run while the flood comes, it
    // would draw as many frames as it got the CPU for, and a block kept per
    // frame would grow with the machine's speed; memory's check finds those.
    const long memory_before = program->resident_bytes();
    program->signal(SIGSTOP);
    x.expose(window, measured_exposes);
    for (size_t i = 0; i < measured_resizes; ++i)
        x.resize(window, sizes[i].first, sizes[i].second);
    x.resize(window, 800, 400);
    program->signal(SIGCONT);
    ASSERT_HOLDS(caught_up());
    const long memory_after = program->resident_bytes();

    // The burst, while it runs: the exposes, then resizes to sizes from 100
    // to 1299 on each side, ending back at 800 x 400; the image for where
    // they left it, and the CPU that each event costs.
    const double cpu_at_start = program->cpu_seconds();
    x.expose(window, exposes);
    ASSERT_HOLDS(caught_up());
    const double cpu_after_exposes = program->cpu_seconds();
    for (const auto &[width, height] : sizes)
        x.resize(window, width, height);
    x.resize(window, 800, 400);
    ASSERT_HOLDS(caught_up());
    const double cpu_after_resizes = program->cpu_seconds();

    report("cpu_us_per_expose_event", (cpu_after_exposes - cpu_at_start) / exposes * 1e6, "us");
    report("cpu_ms_per_resize", (cpu_after_resizes - cpu_after_exposes) / static_cast<double>(sizes.size() + 1) * 1e3,
           "ms");
    report("resident_kib_at_start", static_cast<double>(memory_at_start) / 1024, "KiB");
    report("resident_kib_before_burst", static_cast<double>(memory_before) / 1024, "KiB");
    report("resident_kib_after_burst", static_cast<double>(memory_after) / 1024, "KiB");
#ifndef EXERCICIO1_SANITIZED
    // (AddressSanitizer holds freed memory in quarantine, so under it
    // resident memory grows by design; LeakSanitizer checks leaks there.)
    EXPECT_HOLDS(std::labs(memory_after - memory_before) <= mebibyte)
        << format(memory_after > memory_before
                      ? _("resident memory grew by %ld KiB over the burst, more than 1 MiB (from %ld KiB to %ld KiB)")
                      : _("resident memory shrank by %ld KiB over the burst, more than 1 MiB (from %ld KiB to %ld "
                          "KiB)"),
                  std::labs(memory_after - memory_before) / 1024, memory_before / 1024, memory_after / 1024);
#endif

    EXPECT_HOLDS(closes_with_status_zero());
}

// At rest the program waits in the toolkit's event loop; it must not spin.
TEST_P(Load, AtRestItUsesNoCpu)
{
    if (reference::busy())
        EXERCISE_GAP(_("the reference itself never rests, as it redraws without end, so a program that does the same "
                       "is not told apart"));
    // On the driven clock, an animation's timers and its idle function wait
    // for the clock's moves; on any other, an idle function spins. Where
    // the reference has one, so may the student's.
    if (reference::clock_driven() && !reference::idle_function()) {
        // The driven clock calls an idle function once a move, and says
        // whether there is one.
        x.move_clock(window, 0);
        ASSERT_HOLDS(wait_until_handled(frame_timeout, true));
        const bool spins = x.cardinal_property(window, driven_clock::idle_property) == std::vector<long>{1};
        if (spins)
            checks::found(Fault::Spins);
        EXPECT_HOLDS(!spins) << _(
            "it spins: an idle function (glutIdleFunc) keeps a program drawing without end, as fast as the "
            "machine lets it, where the exercise's program draws at its timer's pace and waits in between");
    }
    const double before = program->cpu_seconds();
    // Not a wait for a condition: the measurement window itself.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double used = program->cpu_seconds() - before;
    report("cpu_ms_idle_2s", used * 1e3, "ms");
    EXPECT_HOLDS(used < 0.010) << format(
        _("at rest the program used %s ms of CPU in 2 s, where one that waits for events "
          "uses next to none (under 10 ms)"),
        decimal(used * 1e3, 1).c_str());
}

INSTANTIATE_TEST_SUITE_P(Runs, Load, ::testing::Values(Points::White, Points::AsDrawn),
                         [](const ::testing::TestParamInfo<Points> &info) { return name_of(info.param); });
