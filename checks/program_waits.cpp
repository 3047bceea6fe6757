// The waits of a check: until the program has handled what was sent to it,
// and until its window shows what it must, with what was seen where it
// never does.

#include "program_under_test.hpp"
#include "reference.hpp"

#include "failure_words.hpp"

#include <algorithm>
#include <cstdlib>
#include <functional>

using namespace harness;

::testing::AssertionResult ProgramTest::wait_until_handled(Clock::duration timeout, bool rest_required)
{
    // make conform's first look waited for rest already, in vain: no check
    // waits as long again.
    if (const char *why = std::getenv(variable::never_rests); rest_required && why != nullptr && *why != '\0')
        return ::testing::AssertionFailure() << why;
    RestWatch watch = rest_watch();
    const auto since = Clock::now();
    constexpr auto look_apart = std::chrono::milliseconds(250);
    auto looked_at = since;
    const double cpu_before = program->cpu_seconds();
    x.geometry(window); // a round trip: what was sent before has reached the server
    const bool handled = wait_until(
        [&] {
            if (!program->running())
                return true;
            // Asked only at a rest: a request of ours between two looks
            // would wake the server, and it would never be seen at rest.
            if (watch.rests()) {
                const auto g = x.geometry(window);
                return g && g->viewable;
            }
            // A look at the window, a request too, a quarter second apart:
            // between two, the looks for rest see the server undisturbed.
            if (rest_required || Clock::now() - since < busy_grace || Clock::now() - looked_at < look_apart)
                return false;
            looked_at = Clock::now();
            const auto image = x.capture(window);
            return image && !stayed_white(*image);
        },
        timeout);
    if (auto running = still_running(); !running)
        return running;
    if (!handled) {
        const double busy = std::chrono::duration<double>(Clock::now() - since).count();
        return ::testing::AssertionFailure() << format(
                   _("the program never waits for events: still busy after %s s, with no input, having used %s s of "
                     "CPU, as an idle function (glutIdleFunc) that asks for a redisplay keeps it; the exercise's "
                     "program registers none, and rests in glutMainLoop between events"),
                   decimal(busy, 0).c_str(), decimal(program->cpu_seconds() - cpu_before, 1).c_str());
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ProgramTest::wait_until_all(Rgb colour, Clock::duration timeout)
{
    auto image = look([&](const Image &i) { return i.all(colour); }, timeout);
    if (!image)
        return ::testing::AssertionFailure() << _("the window could not be read: it is not shown");
    if (const auto one = one_window(); !one)
        return one;
    // A window can be all one colour before the program draws in it: a map
    // under Xwayland clears it to black. What counts is what it shows once
    // the program has handled all it was sent, as one_window waited for.
    if (image->all(colour))
        if (auto now = x.capture(window))
            image = std::move(now);
    if (!image->all(colour))
        return ::testing::AssertionFailure() << seen_colour(*image, colour) << " " << save_picture(*image);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ProgramTest::wait_until_as_reference(const std::string &moment, Clock::duration timeout)
{
    const auto expected = reference::picture(moment);
    if (!expected)
        return reference::folder().empty()
                   ? wait_until_all(black, timeout)
                   : ::testing::AssertionFailure() << format(_("the reference showed nothing at %s"), moment.c_str());
    if (expected->all(expected->rows.front()))
        return wait_until_all(expected->rows.front(), timeout);
    // (The pictures, on the page, say which: the words are the same on
    // every desktop, so that a student reads the fault once.)
    return wait_until_like(
        *expected, reference::pixels_differing,
        [](size_t differ, size_t all) {
            return format(_("%zu of its %zu pixels differ from the reference's picture"), differ, all);
        },
        true, timeout);
}

::testing::AssertionResult ProgramTest::wait_until_shaped_as_reference(const std::string &moment,
                                                                       Clock::duration timeout)
{
    // A picture of one colour covers nothing: only its colour tells that
    // the frame came.
    const auto expected = reference::picture(moment);
    if (!expected || expected->all(expected->rows.front()))
        return wait_until_as_reference(moment, timeout);
    return wait_until_like(
        *expected, reference::shape_pixels_differing,
        [](size_t differ, size_t all) {
            return format(
                _("%zu of its %zu pixels are covered otherwise than in the reference's picture, colours apart"), differ,
                all);
        },
        false, timeout);
}

::testing::AssertionResult ProgramTest::wait_until_like(const Image &expected, Differing differing,
                                                        const std::function<std::string(size_t, size_t)> &words,
                                                        bool with_difference, Clock::duration timeout)
{
    const auto same = [&](const Image &i) { return differing(i, expected) == 0; };
    auto image = look(same, timeout);
    if (!image)
        return ::testing::AssertionFailure() << _("the window could not be read: it is not shown");
    if (const auto one = one_window(); !one)
        return one;
    if (same(*image))
        if (auto now = x.capture(window))
            image = std::move(now);
    if (same(*image))
        return ::testing::AssertionSuccess();
    if (image->width != expected.width || image->height != expected.height)
        return ::testing::AssertionFailure()
               << format(_("the window is %d x %d, where the reference's was %d x %d"), image->width, image->height,
                         expected.width, expected.height)
               << " " << save_picture(*image) << " " << save_picture(expected, "reference");
    checks::found(Fault::PictureDiffers);
    auto failure = ::testing::AssertionFailure() << words(differing(*image, expected), image->rows.size()) << " "
                                                 << save_picture(*image) << " " << save_picture(expected, "reference");
    if (with_difference)
        failure << " " << save_picture(reference::difference(*image, expected), "difference");
    return failure;
}

::testing::AssertionResult ProgramTest::wait_until_lit(int width, int height, std::vector<Pixel> lit,
                                                       Clock::duration timeout)
{
    std::sort(lit.begin(), lit.end());
    const auto matches = [&](const Image &image) {
        return image.width == width && image.height == height && image.pixels_not(black) == lit;
    };
    const auto image = look(matches, timeout);
    if (!image)
        return ::testing::AssertionFailure() << _("the window could not be read: it is not shown");
    if (const auto one = one_window(); !one)
        return one;
    if (matches(*image))
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    if (image->width != width || image->height != height)
        failure << window_size(image->width, image->height, width, height);
    else if (stayed_white(*image))
        failure << seen_colour(*image, black);
    else
        failure << seen_points(*image, lit);
    return failure << " " << save_picture(*image);
}
