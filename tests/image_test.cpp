// What a person sees: the window is black all over, at its first showing and
// after every redisplay. The X server's root is white and the window has no
// background of its own, so a frame that never reaches the screen shows up
// as white.

#include "program_under_test.hpp"

using namespace harness;

class Image_ : public ProgramTest {};

TEST_F(Image_, FirstShowingIsBlackEverywhere)
{
    ASSERT_NO_FATAL_FAILURE(start_and_wait_for_window());
    EXPECT_TRUE(wait_until_all(black));
}

// Each trigger makes the toolkit call the display callback again; `round`
// lets a trigger vary, since resizing to the size a window already has does
// nothing. Before it, the window is painted white from outside, so only a new
// frame makes it black.
struct Redisplay {
    const char *name;
    std::function<void(XClient &, WindowId, int round)> trigger;

    friend void PrintTo(const Redisplay &redisplay, std::ostream *os) { *os << redisplay.name; }
};

class ImageAfterRedisplay : public ProgramTest, public ::testing::WithParamInterface<Redisplay> {};

TEST_P(ImageAfterRedisplay, IsBlackEverywhereAgain)
{
    ASSERT_NO_FATAL_FAILURE(start_and_wait_for_window());
    ASSERT_TRUE(wait_until_all(black));
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        x.paint(window, white);
        GetParam().trigger(x, window, round);
        ASSERT_TRUE(wait_until_all(black));
    }
    EXPECT_TRUE(program->running());
}

INSTANTIATE_TEST_SUITE_P(Triggers, ImageAfterRedisplay,
                         ::testing::Values(Redisplay{"Expose", [](XClient &x, WindowId w, int) { x.expose(w); }},
                                           Redisplay{"UnmapAndMap", [](XClient &x, WindowId w, int) { x.remap(w); }},
                                           Redisplay{"Resize",
                                                     [](XClient &x, WindowId w, int round) {
                                                         if (round % 2 == 1)
                                                             x.resize(w, 800, 400);
                                                         else
                                                             x.resize(w, 300, 600);
                                                     }}),
                         [](const auto &info) { return std::string(info.param.name); });
