// The checks' driven clock (checks/preload/driven_clock.cpp), in a program
// that reads the time each way a student's may: each reads the time it was
// moved to, and only that, however long the move took; a timer fires once
// for each of its periods that the move passed.

#include "session.hpp"

#include <gtest/gtest.h>

#include <sstream>

using namespace harness;

struct ClockCase {
    const char *source; // how the program reads it (doubles/reads_the_clock.cpp)
    long ms;            // where the clock is moved
    long lowest, highest;

    friend void PrintTo(const ClockCase &c, std::ostream *os) { *os << c.source << " at " << c.ms << " ms"; }
};

static const ClockCase clock_cases[] = {
    {"glut", 500, 500, 500},
    {"glut", 2000, 2000, 2000},
    {"monotonic", 100, 100, 100},
    {"realtime", 1000, 1000, 1000},
    {"gettimeofday", 500, 500, 500},
    {"chrono", 2000, 2000, 2000},
    {"clock", 1000, 1000, 1000},
    // Whole seconds from a start within one.
    {"time", 2000, 2000, 3000},
    // Due at 30, 60 and 90 ms; at 2000, the 66th is due at 1980.
    {"timer", 100, 3, 3},
    {"timer", 2000, 66, 66},
};

class DrivenClock : public ::testing::TestWithParam<ClockCase> {
protected:
    // The title's idle calls and reading, once the program has made `calls`.
    static std::optional<std::pair<int, long>> read_after(Session &s, int calls)
    {
        std::optional<std::pair<int, long>> read;
        wait_until(
            [&] {
                std::istringstream title(s.x.text_property(s.window, "WM_NAME").value_or(""));
                std::pair<int, long> seen{};
                if (title >> seen.first >> seen.second)
                    read = seen;
                return read && read->first >= calls;
            },
            frame_timeout);
        return read;
    }
};

TEST_P(DrivenClock, GivesTheTimeItWasMovedToAndStandsStillThere)
{
    const ClockCase &c = GetParam();
    Session s;
    Spawn spawn;
    spawn.argv = {READS_THE_CLOCK, c.source};
    spawn.env["LD_PRELOAD"] = DRIVEN_CLOCK;
#ifdef EXERCICIO1_SANITIZED
    // The preload comes before the sanitizers' runtime, and Mesa's leaks
    // are none of this test's.
    spawn.env["ASAN_OPTIONS"] = "verify_asan_link_order=0:detect_leaks=0";
#endif
    s.launch(spawn);
    ASSERT_NE(s.find_window(), 0U) << s.program->output();
    // Its idle function waits for a move, and the time with it.
    for (int move = 1; move <= 2; ++move) {
        s.x.move_clock(s.window, c.ms);
        const auto read = read_after(s, move);
        ASSERT_TRUE(read && read->first == move) << "no idle call for move " << move << "; " << s.program->output();
        EXPECT_GE(read->second, c.lowest) << "move " << move;
        EXPECT_LE(read->second, c.highest) << "move " << move;
    }
    EXPECT_TRUE(s.close_and_wait());
}

INSTANTIATE_TEST_SUITE_P(Sources, DrivenClock, ::testing::ValuesIn(clock_cases), [](const auto &info) {
    return std::string(info.param.source) + "_" + std::to_string(info.param.ms);
});
