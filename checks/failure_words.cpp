#include "failure_words.hpp"

#include "program_under_test.hpp"
#include "verdict.hpp"

#include <algorithm>

using namespace harness;

// More pixels than a few points, however big, cover.
static constexpr size_t large_spot = 400;

std::string toolkit_message(const std::string &text)
{
    return "freeglut (" + program_path() + "): " + text + "\n";
}

::testing::AssertionResult printed_on_stderr(const std::string &printed, const std::string &expected)
{
    if (printed == expected)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << format(_("the program printed %s on stderr, where %s belongs"),
                                                   quoted(printed).c_str(), quoted(expected).c_str());
}

// "the window is W x H, not EW x EH".
std::string window_size(int width, int height, int expected_width, int expected_height)
{
    return format(_("the window is %d x %d, not %d x %d"), width, height, expected_width, expected_height);
}

// What a person would say of the window, for a failure message: what it
// looks like first, then the numbers.
std::string seen_colour(const Image &image, Rgb expected)
{
    // Why it stayed white is for the calls to say: a frame never flushed,
    // or a back buffer never shown.
    if (expected == black && stayed_white(image)) {
        checks::found(Fault::NothingShown);
        return _("the window stayed white: nothing reached the screen");
    }
    const auto others = image.pixels_not(expected);
    // More than a few dots: part of the window was never drawn.
    checks::found(others.size() > large_spot ? Fault::NothingShown : Fault::PointsAstray);
    return not_all(image, expected);
}

// What a person would say of lit pixels where `expected` single points belong.
std::string seen_points(const Image &image, const std::vector<Pixel> &expected)
{
    const auto found = spots(image, black);
    const auto lit = image.pixels_not(black);
    const bool squares = !found.empty() && std::all_of(found.begin(), found.end(), [&](const Spot &s) {
        return s.width == found.front().width && s.height == found.front().height && s.width > 1;
    });
    if (squares && found.size() == expected.size()) {
        checks::found(Fault::PointSize);
        return format(_("%zu pixels are lit where %zu single points belong: the points are %d x %d (%s)"), lit.size(),
                      expected.size(), found.front().width, found.front().height, describe(found).c_str());
    }
    checks::found(Fault::PointsAstray);
    if (lit.empty())
        return format(ngettext("nothing is lit where %zu point belongs", "nothing is lit where %zu points belong",
                               expected.size()),
                      expected.size());
    return format(_("lit: %s; expected %s"), describe(lit).c_str(), describe(expected).c_str());
}
