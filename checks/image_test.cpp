// What a person sees: the window is black all over, at its first showing and
// after every redisplay, on every desktop. Xvfb's root is white and the
// window has no background of its own, so a frame that never reaches the
// screen shows up as white. Xwayland's window buffers start out black, so
// there only the redisplays, which follow a white paint from outside, tell a
// frame from none.

#include "program_under_test.hpp"

using namespace harness;

class Image_ : public DesktopTest {
protected:
    Image_() : DesktopTest(Behaviour::Image) {}
};

TEST_P(Image_, FirstShowingIsBlackEverywhere)
{
    NEEDS(start_and_wait_for_window(), "a window (window)");
    EXPECT_HOLDS(wait_until_all(black));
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

class ImageAfterRedisplay : public CaseOnDesktopTest<Redisplay> {
protected:
    ImageAfterRedisplay() : CaseOnDesktopTest(Behaviour::Image) {}
};

TEST_P(ImageAfterRedisplay, IsBlackEverywhereAgain)
{
    NEEDS(start_and_wait_for_window(), "a window (window)");
    ASSERT_HOLDS(wait_until_all(black));
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        x.paint(window, white);
        current_case().trigger(x, window, round);
        ASSERT_HOLDS(wait_until_all(black));
    }
    EXPECT_HOLDS(still_running());
}

static const Redisplay redisplays[] = {
    {"Expose", [](XClient &x, WindowId w, int) { x.expose(w); }},
    {"UnmapAndMap", [](XClient &x, WindowId w, int) { x.remap(w); }},
    {"Resize",
     [](XClient &x, WindowId w, int round) {
         if (round % 2 == 1)
             x.resize(w, 800, 400);
         else
             x.resize(w, 300, 600);
     }},
};

INSTANTIATE_TEST_SUITE_P(Desktops, Image_, ::testing::ValuesIn(every_desktop), desktop_test_name);
INSTANTIATE_TEST_SUITE_P(Triggers, ImageAfterRedisplay, on_every_desktop(redisplays), case_on_desktop_name<Redisplay>);
