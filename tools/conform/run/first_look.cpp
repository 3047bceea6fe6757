#include "first_look.hpp"
#include "crash_place.hpp"
#include "drawn_words.hpp"
#include "reference.hpp"

#include "language.hpp"

#include "child_process.hpp"
#include "contract.hpp"
#include "deadline.hpp"
#include "png_file.hpp"
#include "proc.hpp"
#include "sandbox.hpp"
#include "sandbox_probe.hpp"
#include "session.hpp"
#include "x_client.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

using namespace harness;

namespace conform {

// The window as the program drew it, in its own colours.
static const char *const first_shown_file = "first-shown.png";

static void save(const Image &image, const std::string &dir, const std::string &file, const std::string &caption,
                 Look &look)
{
    std::string error;
    if (!write_png(image, dir + "/" + file, error)) {
        std::fprintf(stderr, "conform: %s\n", error.c_str());
        return;
    }
    look.pictures.push_back({caption, file});
}

static std::string how_it_ended(ChildProcess &program)
{
    const auto status = *program.poll();
    std::string text = format(status.signaled ? _("crashed (%s)") : _("ended (%s)"), status.describe().c_str());
    std::string printed = program.output();
    if (!printed.empty()) {
        printed.resize(std::min(printed.find('\n'), printed.size()));
        text += format(_("; it printed: %s"), printed.c_str());
    }
    return text;
}

// The program on a desktop of its own, in the sandbox unless told not.
// The submission started on the session's desktop, its window found.
static void start_in(Session &run, const Submission &submission, bool sandboxed, const std::string &preload = "")
{
    Spawn spawn;
    spawn.argv = {submission.program()};
    SandboxSpec spec{{submission.program()}, {}};
    if (!preload.empty()) {
        spawn.env["LD_PRELOAD"] = preload;
        spec.read_only.push_back(preload);
    }
    if (sandboxed)
        spawn.enclosure = contained(spec);
    spawn.output_limit = program_output_limit;
    run.launch(spawn);
    run.find_window();
}

static std::unique_ptr<Session> started(const Submission &submission, bool sandboxed, const std::string &preload = "")
{
    auto run = std::make_unique<Session>();
    start_in(*run, submission, sandboxed, preload);
    return run;
}

// A program that takes more than half of a deadline, in its own progress
// (a busy machine's delays left out), crawls: it would make every check
// wait out its deadlines, and the whole class with it. Ours takes well
// under a second for each.
static bool crawls(Deadline &since, Clock::duration deadline)
{
    return since.progress() * 2 > deadline;
}

// Asleep, but not waiting for events: in a sleep or a lock of its own. A
// program that draws without end uses CPU; one at rest waits for events.
static bool stuck(ChildProcess &program)
{
    const double before = program.cpu_seconds();
    // Not a wait for a condition: the measurement window itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return program.running() && !blocked_in_wait(program.pid()) && program.cpu_seconds() - before < 0.002;
}

static std::string seconds_of(Clock::duration time)
{
    return decimal(std::chrono::duration<double>(time).count(), 1);
}

// A source's program killed by a signal: where, from a run under memcheck,
// told in the stop's words too, for the reports that give no causes.
static void find_the_crash(const Submission &submission, bool sandboxed, ChildProcess &program, const std::string &when,
                           Look &look)
{
    // A program given as built has no lines of its file to tell.
    if (!submission.from_source || !program.poll() || !program.poll()->signaled)
        return;
    look.stop.cause = crash_cause(submission, sandboxed, when);
    if (look.stop.cause && !look.stop.cause->where.empty())
        // TRANSLATORS: after "... crashed (...) before opening a window".
        look.stop.unusable += format(_(", at %s"), look.stop.cause->where.c_str());
}

// Where the reference's pictures move with its clock, every run is on the
// checks' driven clock, which stands still unless a check moves it.
static std::string clock_preload()
{
    const char *record = std::getenv(harness::variable::reference);
    return record != nullptr && harness::recorded_scene(record).clock_driven ? DRIVEN_CLOCK_PRELOAD : "";
}

void first_look(const Submission &submission, const std::string &dir, bool sandboxed, Look &look)
{
    // The file as the student gave it: the build's path is the server's.
    const std::string &path = submission.given;
    // The desktop first: how long its X server takes to start is the
    // machine's, not the program's.
    const auto run = std::make_unique<Session>();
    Deadline to_window(window_timeout);
    start_in(*run, submission, sandboxed, clock_preload());
    ChildProcess &program = *run->program;
    if (run->window == 0) {
        if (program.running())
            look.stop.unusable = format(_("%s opened no window within %lld s"), path.c_str(),
                                        static_cast<long long>(window_timeout.count()));
        else if (const auto &failure = program.enclosure_failure())
            look.stop.checker_error =
                format(_("the sandbox could not be made, so the program never ran: %s"), failure->c_str());
        else
            look.stop.unusable =
                format(_("%s %s before opening a window"), path.c_str(), how_it_ended(program).c_str());
        if (!look.stop.unusable.empty())
            find_the_crash(submission, sandboxed, program, _("before opening a window"), look);
        return;
    }
    if (crawls(to_window, window_timeout)) {
        look.stop.unusable = format(_("%s took %s s to open its window, more than half of the %lld s it may take: it "
                                      "would make each check wait as long, so it was not checked further"),
                                    path.c_str(), seconds_of(to_window.progress()).c_str(),
                                    static_cast<long long>(window_timeout.count()));
        return;
    }
    // A frame: anything but the white of an X server's root.
    Deadline to_frame(frame_timeout);
    const auto image = run->look([](const Image &i) { return !i.any(white); });
    if (image)
        save(*image, dir, first_shown_file, _("The window as first shown"), look);
    if (!program.running()) {
        look.stop.unusable = format(_("%s %s after opening its window"), path.c_str(), how_it_ended(program).c_str());
        find_the_crash(submission, sandboxed, program, _("after opening its window"), look);
    } else if (image && !image->any(white) && crawls(to_frame, frame_timeout))
        look.stop.unusable = format(_("%s took %s s to draw its first frame, more than half of the %lld s it may "
                                      "take: it would make each check wait as long, so it was not checked further"),
                                    path.c_str(), seconds_of(to_frame.progress()).c_str(),
                                    static_cast<long long>(frame_timeout.count()));
    if (look.stop.stopped())
        return;
    // Whether it rests once drawn, as a program that waits for events does.
    RestWatch watch = run->rest_watch();
    const auto since = Clock::now();
    const double cpu_before = program.cpu_seconds();
    if (wait_until([&] { return watch.rests() || !program.running(); }, frame_timeout))
        return;
    if (stuck(program))
        look.stop.unusable =
            format(_("%s did not go back to its event loop once its window opened: it is stuck (in its "
                     "display callback?), and every check would wait it out, so it was not checked "
                     "further"),
                   path.c_str());
    else
        look.never_rests = format(
            _("the program never waits for events: in the first look it was still busy after %s s, with no input, "
              "having used %s s of CPU, as an idle function (glutIdleFunc) that asks for a redisplay keeps it; the "
              "exercise's program registers none, and rests in glutMainLoop between events"),
            seconds_of(Clock::now() - since).c_str(), decimal(program.cpu_seconds() - cpu_before, 1).c_str());
}

// The whole window as drawn, with rings of 3 pixels that survive a page's
// scaling down: green where the three points belong, red around each patch
// the program lit. A view that puts the points elsewhere shows both.
static Image marked_window(const Image &image)
{
    constexpr Rgb green{0, 200, 0}, red{230, 30, 30};
    constexpr int ring_width = 3;
    constexpr size_t most_marked = 20; // more is a picture of its own
    Image out = image;
    const auto ring = [&](int cx, int cy, int radius, Rgb colour) {
        for (int r = radius; r < radius + ring_width; ++r)
            for (int d = -r; d <= r; ++d)
                for (const auto &[x, y] :
                     {std::pair{cx + d, cy - r}, {cx + d, cy + r}, {cx - r, cy + d}, {cx + r, cy + d}})
                    if (x >= 0 && y >= 0 && x < out.width && y < out.height)
                        out.rows[static_cast<size_t>(out.height - 1 - y) * static_cast<size_t>(out.width) +
                                 static_cast<size_t>(x)] = colour;
    };
    for (const auto &[fx, fy] : {std::pair{3, 3}, {3, 5}, {5, 5}})
        ring(image.width * fx / 8, image.height * fy / 8, 9, green);
    const auto lit = spots(image, black);
    if (lit.size() <= most_marked)
        for (const auto &spot : lit)
            ring(spot.corner.x + spot.width / 2, spot.corner.y + spot.height / 2,
                 std::max(spot.width, spot.height) / 2 + 4, red);
    return out;
}

// Where a teacher's reference draws another scene, there are no points to
// show: the resize, and whether the program goes back to its loop after it,
// are all that is left.
static bool scene_is_exercise_1()
{
    const char *record = std::getenv(harness::variable::reference);
    return record == nullptr || harness::is_exercise_1(harness::recorded_scene(record));
}

void points_pictures(const Submission &submission, const std::string &dir, bool sandboxed, Look &look)
{
    // The program's own colours, from its frame before they were made white.
    std::string unread;
    const auto own = read_png(dir + "/" + first_shown_file, unread);
    const bool points = scene_is_exercise_1();
    const auto run = started(submission, sandboxed, points ? WHITE_POINTS_PRELOAD : clock_preload());
    if (run->window == 0)
        return;
    for (const auto &[width, height] : {std::pair{window_width, window_height}, {800, 400}}) {
        if (width != window_width)
            run->x.resize(run->window, width, height);
        // A frame at this size: the points, or whatever the program draws
        // in their place; never the white of a window not yet drawn.
        // (Of another exercise's scene, any frame at its size will do.)
        const auto image = run->look([points, w = width, h = height](const Image &i) {
            if (!points)
                return (w == window_width || (i.width == w && i.height == h)) && !stayed_white(i);
            const auto found = spots(i, black).size();
            return i.width == w && i.height == h && found > 0 && found <= 3 && !stayed_white(i);
        });
        // Not back in its event loop after a redraw: stuck in its display
        // callback, where every check that redraws would wait it out.
        if (width != window_width && stuck(*run->program)) {
            look.stop.unusable = format(_("%s did not go back to its event loop after a resize: it is stuck (in its "
                                          "display callback?), and every check that redraws would wait it out, so "
                                          "it was not checked further"),
                                        submission.program().c_str());
            return;
        }
        if (!points || !image || image->width != width || stayed_white(*image))
            continue;
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        save(marked_window(*image), dir, "points-" + size + ".png",
             format(_("The drawing colour made visible, %s: the whole window; green rings mark where the 3 points "
                      "belong, red rings what the program drew. Drawn: %s"),
                    size.c_str(), drawn_words(spots(*image, black), own ? &*own : nullptr).c_str()),
             look);
    }
    run->close_and_wait();
}

} // namespace conform
