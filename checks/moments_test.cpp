// An animation, moment by moment. Where the reference's pictures move with
// its clock, every run is on the checks' driven clock, which stands still
// until a check moves it: here it goes to each of the moments of the
// program's own time, and at each the window must show what the
// reference's showed then. Then, with the clock still, a redisplay must
// change nothing: an animation that counts frames runs at the machine's
// speed, not the exercise's.

#include "program_under_test.hpp"
#include "reference.hpp"

#include <string>
#include <vector>

using namespace harness;

class Moments : public ProgramTest {
protected:
    Moments() : ProgramTest(Behaviour::Image) {}

    // The pictures at a moment, for the page to show side by side: the
    // program's and the reference's, or one where they are the same.
    void keep_pictures(long ms, const Image &seen)
    {
        const std::string at = "at-" + std::to_string(ms) + "ms";
        const auto expected = reference::picture(reference::moment_name(ms));
        if (expected && reference::pixels_differing(seen, *expected) == 0) {
            save_picture(seen, at + "-same");
            return;
        }
        save_picture(seen, at);
        if (expected)
            save_picture(*expected, at + "-reference");
    }
};

TEST_F(Moments, AsTheClockMoves)
{
    if (!reference::clock_driven())
        return; // a still picture, which the image's other checks judge
    NEEDS(start_and_wait_for_window(), "a window (window)");
    NEEDS(wait_until_handled(), "a program that handles its events (load)");
    std::vector<std::string> left_out;
    std::string failure;
    std::vector<std::pair<long, Image>> seen;
    for (const long ms : reference::moments) {
        const std::string name = reference::moment_name(ms);
        // TRANSLATORS: a moment of an animation, e.g. "at 0.5 s of its own time".
        const std::string at = format(_("at %s of its own time"), reference::moment_words(ms).c_str());
        x.move_clock(window, ms);
        const auto handled = wait_until_handled();
        ASSERT_HOLDS(program->running()) << format(_("%s, the program ended (%s)"), at.c_str(),
                                                   program->poll()->describe().c_str());
        ASSERT_HOLDS(handled) << at; // NOLINT(performance-unnecessary-copy-initialization): the macro keeps a copy
        if (const auto why = reference::left_out(name)) {
            left_out.push_back(at + ": " + *why);
            continue;
        }
        // The first moment that differs waits for the reference's picture
        // as long as any; the others are as the program shows them.
        if (failure.empty())
            if (const auto as_reference = wait_until_as_reference(name); !as_reference)
                failure = at + ", " + as_reference.message();
        if (const auto image = x.capture(window))
            seen.emplace_back(ms, *image);
    }
    if (failure.empty() && !seen.empty()) {
        x.expose(window);
        ASSERT_HOLDS(wait_until_handled());
        const auto again = x.capture(window);
        if (again && reference::pixels_differing(*again, seen.back().second) != 0)
            failure = format(_("with its clock standing still at %s, a redisplay moved it: it counts frames (calls of "
                               "its display or idle function), not the time (glutGet(GLUT_ELAPSED_TIME)), so it runs "
                               "at the machine's speed, not the exercise's"),
                             reference::moment_words(seen.back().first).c_str());
    }
    // Its clock has moved: no later check takes the run over.
    end_run();
    if (!failure.empty())
        for (const auto &[ms, image] : seen)
            keep_pictures(ms, image);
    ASSERT_HOLDS(failure.empty()) << failure;
    std::string all;
    for (const auto &why : left_out)
        all += (all.empty() ? "" : "; ") + why;
    if (!left_out.empty())
        EXERCISE_GAP(format(_("the rest passed, but the reference did not do the same in two runs: %s"), all.c_str()));
}
