// Where the points fall. They are black on black, so a preload turns only the
// drawing colour white; the program's projection and vertices are its own.
// Pixels are counted from the bottom-left corner, as OpenGL does.

#include "program_under_test.hpp"
#include "reference.hpp"

using namespace harness;

struct Layout {
    const char *name;
    int width, height;
    std::vector<Pixel> points; // bottom left, top left, top right
    Pixel missing_corner;      // bottom right, never drawn

    friend void PrintTo(const Layout &layout, std::ostream *os) { *os << layout.name; }
};

// The world square from -2 to 2 is stretched over the whole window, with no
// aspect correction: the corners of the unit square land at 3/8 and 5/8 of
// each side.
static const Layout layouts[] = {
    {"Initial500x500", 500, 500, {{187, 187}, {187, 312}, {312, 312}}, {312, 187}},
    {"Resized800x400", 800, 400, {{300, 150}, {300, 250}, {500, 250}}, {500, 150}},
};

class Points : public CaseOnDesktopTest<Layout> {
protected:
    Points() : CaseOnDesktopTest(Behaviour::Geometry) {}

    void SetUp() override
    {
        NEEDS_STILL_PICTURES();
        if (!reference::is_exercise_1()) {
            set_up_for_the_reference();
            return;
        }
        NEEDS(start_and_wait_for_window({{}, {WHITE_POINTS_PRELOAD}, {}}), "a window (window)");
        NEEDS(wait_until_handled(), "a program that waits for events (load)");
        NEEDS(window_is(500, 500), "a 500 x 500 window (window)");
        const Layout &layout = current_case();
        if (layout.width != 500 || layout.height != 500) {
            // Known limitation of Mesa 22.3's llvmpipe on X (drisw): when a
            // resize lands before the first frame, that frame can be drawn
            // into a buffer of the old size, although the GL calls are right
            // (freeglut's glViewport has the new size); the next redisplay is
            // right. So the resize waits for the first frame, as a person's
            // would.
            ASSERT_HOLDS(wait_until_lit(500, 500, layouts[0].points));
            x.resize(window, layout.width, layout.height);
        }
    }

    // Given a reference of another scene, its own drawing colours, and at
    // each size what the reference's picture covered at that size: its
    // colours are the image's to judge.
    void set_up_for_the_reference()
    {
        NEEDS(start_and_wait_for_window(), "a window (window)");
        NEEDS(wait_until_handled(), "a program that waits for events (load)");
        NEEDS(window_is(reference::width(), reference::height()), "the reference's window size (window)");
        ASSERT_HOLDS(wait_until_shaped_as_reference(std::string(name_of(std::get<1>(GetParam()))) + "-first"));
        if (current_case().width != 500 || current_case().height != 500)
            x.resize(window, current_case().width, current_case().height);
    }

    // The reference's moment at this case's size: the image's record has
    // the first showing and the first resize, to 800 x 400.
    static std::string moment()
    {
        const std::string desktop = name_of(std::get<1>(GetParam()));
        return desktop + "-" + (current_case().width == 500 && current_case().height == 500 ? "first" : "Resize-1");
    }

    // Waits until exactly the three points are lit, then checks their colour.
    ::testing::AssertionResult wait_for_points()
    {
        if (!reference::is_exercise_1())
            return wait_until_shaped_as_reference(moment());
        const Layout &layout = current_case();
        auto result = wait_until_lit(layout.width, layout.height, layout.points);
        const auto image = x.capture(window);
        if (!image)
            return ::testing::AssertionFailure() << _("the window could not be read: it is not shown");
        const Pixel corner = layout.missing_corner;
        if (image->at(corner.x, corner.y) != black && !stayed_white(*image))
            return ::testing::AssertionFailure()
                   << format(_("(%d, %d) is lit, the fourth corner; %s"), corner.x, corner.y, result.message());
        if (!result)
            return result;
        for (const Pixel &p : layout.points)
            if (image->at(p.x, p.y) != white)
                return ::testing::AssertionFailure()
                       << format(_("point %s is not white"), describe({p}).c_str()) << " " << save_picture(*image);
        return ::testing::AssertionSuccess();
    }
};

TEST_P(Points, FallOnThreeCornersOfTheUnitSquare)
{
    EXPECT_HOLDS(wait_for_points());
}

// The points are erased from outside and the window exposed again: if the
// projection piled up from one call to the next, they would move.
TEST_P(Points, StayInPlaceOverRepeatedRedisplays)
{
    ASSERT_HOLDS(wait_for_points());
    for (int round = 1; round <= 5; ++round) {
        SCOPED_TRACE("redisplay " + std::to_string(round));
        x.paint(window, reference::is_exercise_1() ? black : white);
        x.expose(window);
        ASSERT_HOLDS(wait_for_points());
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, Points, on_every_desktop(layouts), case_on_desktop_name<Layout>);
