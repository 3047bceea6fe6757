// What a person sees: the window is black all over, at its first showing and
// after every redisplay, on every desktop. Xvfb's root is white and the
// window has no background of its own, so a frame that never reaches the
// screen shows up as white. Xwayland's window buffers start out black, so
// there only the redisplays, which follow a white paint from outside, tell a
// frame from none. Given a reference, the window shows what the reference's
// showed at the same moment on the same desktop.

#include "program_under_test.hpp"
#include "redisplays.hpp"
#include "reference.hpp"

using namespace harness;

class Image_ : public DesktopTest {
protected:
    Image_() : DesktopTest(Behaviour::Image) {}
};

TEST_P(Image_, FirstShowingIsBlackEverywhere)
{
    NEEDS_STILL_PICTURES();
    NEEDS(start_and_wait_for_window(), "a window (window)");
    EXPECT_HOLDS(wait_until_as_reference(std::string(name_of(GetParam())) + "-first"));
}

// Before each trigger, the window is painted white from outside, so only a
// new frame makes it as it should be.
class ImageAfterRedisplay : public CaseOnDesktopTest<Redisplay> {
protected:
    ImageAfterRedisplay() : CaseOnDesktopTest(Behaviour::Image) {}
};

TEST_P(ImageAfterRedisplay, IsBlackEverywhereAgain)
{
    NEEDS_STILL_PICTURES();
    NEEDS(start_and_wait_for_window(), "a window (window)");
    const std::string desktop = name_of(std::get<1>(GetParam()));
    ASSERT_HOLDS(wait_until_as_reference(desktop + "-first"));
    for (int round = 1; round <= redisplay_rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        x.paint(window, white);
        current_case().trigger(x, window, round);
        ASSERT_HOLDS(wait_until_as_reference(desktop + "-" + current_case().name + "-" + std::to_string(round)));
    }
    EXPECT_HOLDS(still_running());
}

INSTANTIATE_TEST_SUITE_P(Desktops, Image_, ::testing::ValuesIn(every_desktop), desktop_test_name);
INSTANTIATE_TEST_SUITE_P(Triggers, ImageAfterRedisplay, on_every_desktop(redisplays), case_on_desktop_name<Redisplay>);
