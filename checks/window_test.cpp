// The window as a window manager and a person see it: title and size, on
// every desktop.

#include "program_under_test.hpp"
#include "reference.hpp"

using namespace harness;

class Window_ : public DesktopTest {
protected:
    Window_() : DesktopTest(Behaviour::Window) {}
};

TEST_P(Window_, TitleIsExactlyTheProgramsName)
{
    ASSERT_HOLDS(start_and_wait_for_window());
    const std::string expected = reference::title();
    if (reference::folder().empty()) {
        ASSERT_HOLDS(expected.size() == 17U);
    }
    // Byte for byte: no trailing space, no accent, no terminating NUL.
    for (const char *property : {"WM_NAME", "WM_ICON_NAME", "_NET_WM_NAME"}) {
        const auto seen = x.text_property(window, property);
        if (!seen && std::string(property) == "_NET_WM_NAME")
            continue; // freeglut need not set it
        // (Of any exercise: what to write instead is its notes' advice.)
        if (seen != expected)
            checks::found(Fault::Title);
        EXPECT_HOLDS(seen == expected) << (seen ? format(_("the window's title (%s) is \"%s\"; the exercise asks for "
                                                           "\"%s\" (glutCreateWindow)"),
                                                         property, seen->c_str(), expected.c_str())
                                                : format(_("the window's title (%s) is not set; the exercise asks for "
                                                           "\"%s\" (glutCreateWindow)"),
                                                         property, expected.c_str()));
    }
}

TEST_P(Window_, ClientAreaIs500By500AndShown) // or the reference's size and position
{
    ASSERT_HOLDS(start_and_wait_for_window());
    const auto shown = wait_until([&] { return x.geometry(window) && x.geometry(window)->viewable; }, window_timeout);
    ASSERT_HOLDS(shown) << _("the window was never mapped");
    const auto g = x.geometry(window);
    const int width = reference::width(), height = reference::height();
    if (g->width != width || g->height != height)
        checks::found(Fault::WindowSize);
    EXPECT_HOLDS(g->width == width && g->height == height)
        << format(_("the client area is %d x %d, not %d x %d"), g->width, g->height, width, height);
    // Where the reference asks for a position, the same one; where it asks
    // for none, as Exercise 1's, where the window goes is the manager's.
    if (const auto expected = reference::position()) {
        const auto asked = x.asked_position(window);
        if (asked != expected)
            checks::found(Fault::Position);
        EXPECT_HOLDS(asked == expected)
            << (asked ? format(_("the window asks for the position (%d, %d); the reference asks for (%d, %d) "
                                 "(glutInitWindowPosition)"),
                               asked->first, asked->second, expected->first, expected->second)
                      : format(_("the window asks for no position; the reference asks for (%d, %d) "
                                 "(glutInitWindowPosition)"),
                               expected->first, expected->second));
    }
    EXPECT_HOLDS(one_window());
}

INSTANTIATE_TEST_SUITE_P(Desktops, Window_, ::testing::ValuesIn(every_desktop), desktop_test_name);
