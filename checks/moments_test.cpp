// An animation, moment by moment. Where the reference's pictures move with
// its clock, every run is on the checks' driven clock, which stands still
// until a check moves it: here it goes to each of the moments of the
// program's own time, and at each the window must show what the
// reference's showed then. Then, with the clock still, a redisplay must
// change nothing: an animation that counts frames runs at the machine's
// speed, not the exercise's.

#include "frame_difference.hpp"
#include "gl_trace.hpp"
#include "moment_frames.hpp"
#include "program_under_test.hpp"
#include "reference.hpp"

#include <string>
#include <vector>

using namespace harness;

class Moments : public ProgramTest {
protected:
    Moments() : ProgramTest(Behaviour::Image) {}

    // Its idle function once more, and a redisplay, at the same moment: an
    // animation that moves then counts frames, and says so; else "".
    std::string counts_frames(long ms, const Image &shown)
    {
        x.move_clock(window, ms);
        x.expose(window);
        if (!wait_until_handled())
            return "";
        const auto again = x.capture(window);
        if (!again || reference::pixels_differing(*again, shown) == 0)
            return "";
        return format(_("with its clock standing still at %s, it moved again: it counts frames (calls of its display "
                        "or idle function), not the time (glutGet(GLUT_ELAPSED_TIME)), so it runs at the machine's "
                        "speed, not the exercise's"),
                      reference::moment_words(ms).c_str());
    }

    // What the moments have shown so far.
    struct Judged {
        bool starts_alike = false;
        std::string failure; // of the first that differs
        long failed_at = -1;
        std::vector<std::pair<long, Image>> seen;
        std::vector<std::string> left_out;
    };

    // The moment `ms`, once the program has drawn it. The first that
    // differs waits for the reference's picture as long as any; the others
    // are as the program shows them.
    void judge(long ms, const std::string &at, Judged &judged)
    {
        const std::string name = reference::moment_name(ms);
        if (const auto why = reference::left_out(name)) {
            judged.left_out.push_back(at + ": " + *why);
            return;
        }
        std::string differs;
        if (judged.failure.empty())
            if (const auto as_reference = wait_until_as_reference(name); !as_reference)
                // (Its pictures are the moments', side by side.)
                differs = at + ", " + checks::without_pictures(as_reference.message());
        const auto image = x.capture(window);
        if (!differs.empty()) {
            judged.failed_at = ms;
            if (judged.starts_alike)
                checks::found(Fault::Motion);
            judged.failure = image ? what_moved(ms, *image, judged.seen) : "";
            judged.failure += differs;
        }
        if (image)
            judged.seen.emplace_back(ms, *image);
    }

    // How the frame at `ms` differs from the reference's then, where the
    // traces tell: "; its frame then: the view is another (...)"; else "".
    static std::string frame_words(const std::vector<TracedCall> &calls, long ms)
    {
        const auto seen = frame_at(moment_frames(calls), ms);
        const auto expected = frame_at(moment_frames(reference::recorded_trace("moment_calls")), ms);
        if (!seen || !expected)
            return "";
        const auto differences = frame_differences({seen->effect, seen->calls}, {expected->effect, expected->calls},
                                                   reference::tolerance(), false);
        if (differences.empty())
            return "";
        // TRANSLATORS: after what a picture of an animation showed at a moment.
        return format(_("; its frame then: %s"), described(differences).c_str());
    }

    // What the motion did at the moment that differs, before the pictures'
    // words: it stood still, or it counts frames; else "".
    std::string what_moved(long ms, const Image &shown, const std::vector<std::pair<long, Image>> &before)
    {
        if (!before.empty() && reference::pixels_differing(shown, before.front().second) == 0)
            return format(_("it stands still: at %s of its own time it shows what it showed at %s, where the "
                            "reference's has moved (is its timer or idle function never set?); "),
                          reference::moment_words(ms).c_str(), reference::moment_words(before.front().first).c_str());
        const std::string counted = counts_frames(ms, shown);
        return counted.empty() ? "" : counted + "; ";
    }

    // The pictures at a moment, for the page to show side by side: the
    // program's and the reference's (and, at the moment that failed, where
    // they differ), or one where they are the same; their marks, for the
    // failure to name.
    std::string keep_pictures(long ms, const Image &seen, long failed_at)
    {
        const std::string at = "at-" + std::to_string(ms) + "ms";
        const auto expected = reference::picture(reference::moment_name(ms));
        if (expected && reference::pixels_differing(seen, *expected) == 0)
            return " " + save_picture(seen, at + "-same");
        std::string marks = " " + save_picture(seen, at);
        if (expected)
            marks += " " + save_picture(*expected, at + "-reference");
        if (expected && ms == failed_at)
            marks += " " + save_picture(reference::difference(seen, *expected), at + "-difference");
        return marks;
    }
};

TEST_F(Moments, AsTheClockMoves)
{
    if (!reference::clock_driven())
        return; // a still picture, which the image's other checks judge
    // Traced, for the frame at the moment that differs.
    ASSERT_TRUE(tracer_present());
    TraceFile trace;
    NEEDS(start_and_wait_for_window({{}, TraceFile::preloads(), TraceFile::env(), {}, trace.fd()}),
          "a window (window)");
    NEEDS(wait_until_handled(), "a program that handles its events (load)");
    // Whether it starts as the reference does: then a moment that differs
    // is its motion's fault, else a symptom of what the image finds.
    const auto first = x.capture(window);
    const auto reference_first = reference::picture("Bare-first");
    Judged judged;
    judged.starts_alike = first && reference_first && reference::pixels_differing(*first, *reference_first) == 0;
    for (const long ms : reference::moments) {
        // TRANSLATORS: a moment of an animation, e.g. "at 0.5 s of its own time".
        const std::string at = format(_("at %s of its own time"), reference::moment_words(ms).c_str());
        x.move_clock(window, ms);
        const auto handled = wait_until_handled();
        ASSERT_HOLDS(program->running()) << format(_("%s, the program ended (%s)"), at.c_str(),
                                                   program->poll()->describe().c_str());
        ASSERT_HOLDS(handled) << at; // NOLINT(performance-unnecessary-copy-initialization): the macro keeps a copy
        judge(ms, at, judged);
    }
    if (judged.failure.empty() && !judged.seen.empty()) {
        judged.failure = counts_frames(judged.seen.back().first, judged.seen.back().second);
        if (!judged.failure.empty())
            checks::found(Fault::Motion);
    }
    // Its clock has moved: no later check takes the run over.
    if (closes_with_status_zero() && judged.failed_at >= 0)
        judged.failure += frame_words(read_trace(trace.path), judged.failed_at);
    end_run();
    if (!judged.failure.empty())
        for (const auto &[ms, image] : judged.seen)
            judged.failure += keep_pictures(ms, image, judged.failed_at);
    ASSERT_HOLDS(judged.failure.empty()) << judged.failure;
    tell_left_out(judged.left_out);
}
