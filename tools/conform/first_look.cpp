/*
 * Runs one submitted program on a bare desktop of its own and takes pictures of its window.
 * first_look gives its verdict as a string: empty when a window with the expected title opened and
 * the program still ran at the end, else a sentence that starts with the program's path.
 * points_pictures runs the program again with a preloaded library and gives no verdict, just
 * pictures at two window sizes. Both keep their pictures through save, which adds them to the
 * submission.
 */
#include "first_look.hpp"

#include "child_process.hpp"
#include "deadline.hpp"
#include "desktop.hpp"
#include "png_file.hpp"
#include "x_client.hpp"

#include <algorithm>
#include <cstdio>

using namespace harness;

namespace conform {

// Compared whole with the window's WM_NAME, so a different case or an extra space counts as
// another title.
static const std::string title = "GLUT: Exercicio 1";
// first_look prints its count() followed by "s", so the unit has to stay seconds.
static constexpr auto window_timeout = 10s;
static constexpr auto frame_timeout = 10s;
static constexpr auto exit_timeout = 5s;
// Once the program rests, how long the X server gets to draw what it was sent.
static constexpr auto settle_timeout = std::chrono::seconds(2);

// A picture is listed in the submission only once its file is written. A failed write goes to
// stderr and leaves the verdict as it was.
static void save(const Image &image, const std::string &dir, const std::string &file, const std::string &caption,
                 Submission &submission)
{
    std::string error;
    if (!write_png(image, dir + "/" + file, error)) {
        std::fprintf(stderr, "conform: %s\n", error.c_str());
        return;
    }
    submission.pictures.push_back({caption, file});
}

static std::string how_it_ended(ChildProcess &program)
{
    // The program must have ended already, since the result of poll() is dereferenced at once;
    // callers test running() first.
    const auto status = *program.poll();
    std::string text = status.signaled ? "crashed (" + status.describe() + ")" : "ended (" + status.describe() + ")";
    std::string printed = program.output();
    if (!printed.empty()) {
        // Keeps the first line only. Without a newline find() gives npos, and min() then keeps the
        // whole text.
        printed.resize(std::min(printed.find('\n'), printed.size()));
        text += "; it printed: " + printed;
    }
    return text;
}

std::string first_look(Submission &submission, const std::string &dir, bool sandboxed)
{
    const std::string &path = submission.program;
    // Declared before the program, so destroyed after it: the display outlasts its client.
    Desktop desktop(DesktopKind::Bare);
    XClient x(desktop.display(), desktop.cookie());
    Spawn spawn;
    spawn.argv = {path};
    spawn.env = desktop.client_env();
    if (sandboxed)
        spawn.sandbox = SandboxSpec{{path}, {}};
    ChildProcess program(spawn);
    const auto window = x.wait_for_client_window(window_timeout, [&] { return !program.running(); });
    if (!window) {
        // The wait ends without a window in two ways, and this tells a program that quit from one
        // that ran on with nothing to show.
        if (!program.running())
            return path + " " + how_it_ended(program) + " before opening a window";
        return path + " opened no window within " + std::to_string(window_timeout.count()) + " s";
    }
    const auto name = x.text_property(*window, "WM_NAME");
    // A window without the property compares unequal too, and is reported with an empty title. No
    // picture is taken of a wrongly titled window.
    if (name != title)
        return path + " opened a window titled \"" + name.value_or("") + "\", not \"" + title + "\"";
    // Until it is drawn, or the program and then the X server rest.
    RestWatch watch(program.pid()), server(desktop.x_server_pid());
    auto image = x.wait_for_image(
        *window, [&](const Image &i) { return !i.any(white) || !program.running() || watch.rests(); }, frame_timeout);
    // A resting program may have sent drawing that the server has not done yet, so a frame still
    // white is captured again once the server rests. If it does not rest in time, the first image
    // stays.
    if (image && image->any(white) && wait_until([&] { return server.rests(); }, settle_timeout))
        image = x.capture(*window);
    if (image)
        save(*image, dir, "first-shown.png", "The window as first shown", submission);
    // Tested after the picture is saved, so a program that crashes late can leave both a picture
    // and a reason.
    if (!program.running())
        return path + " " + how_it_ended(program) + " after opening its window";
    return {};
}

// The middle of the window, world -1 to 1 on both axes, where the points
// are, each pixel made `scale` times as big.
static Image enlarged_middle(const Image &image, int scale)
{
    // For a 500x500 image at scale 4 the result is 1000x1000: columns 0 to 3 all read x 125, row 0
    // reads y 125 + 999 / 4 = 374, and row 999 reads y 125.
    const int x0 = image.width / 4, y0 = image.height / 4;
    Image out;
    out.width = image.width / 2 * scale;
    out.height = image.height / 2 * scale;
    out.rows.reserve(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
    for (int row = 0; row < out.height; ++row) // top row first
        for (int col = 0; col < out.width; ++col)
            out.rows.push_back(image.at(x0 + col / scale, y0 + (out.height - 1 - row) / scale));
    return out;
}

void points_pictures(Submission &submission, const std::string &dir, bool sandboxed)
{
    Desktop desktop(DesktopKind::Bare);
    XClient x(desktop.display(), desktop.cookie());
    Spawn spawn;
    spawn.argv = {submission.program};
    spawn.env = desktop.client_env();
    spawn.env["LD_PRELOAD"] = WHITE_POINTS_PRELOAD;
    if (sandboxed)
        spawn.sandbox = SandboxSpec{{submission.program, WHITE_POINTS_PRELOAD}, {}};
    ChildProcess program(spawn);
    const auto window = x.wait_for_client_window(window_timeout, [&] { return !program.running(); });
    if (!window)
        return;
    for (const auto &[width, height] : {std::pair{500, 500}, {800, 400}}) {
        // The first pass takes the window at the size it opened with; a window of another size
        // fails the test below.
        if (width != 500)
            x.resize(*window, width, height);
        // A frame at this size: one to three spots, the points or whatever
        // the program draws in their place; or whatever is there once the
        // program rests.
        RestWatch watch(program.pid());
        const auto image = x.wait_for_image(
            *window,
            [&, w = width, h = height](const Image &i) {
                const auto found = spots(i, black).size();
                // The size must match even when the program rests, so a frame from before the
                // resize is not taken for the new one.
                return i.width == w && i.height == h && ((found > 0 && found <= 3) || watch.rests());
            },
            frame_timeout);
        // Gives up this size only; the next is still tried.
        if (!image || image->width != width)
            continue;
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        save(enlarged_middle(*image, 4), dir, "points-" + size + ".png",
             "Drawing colour made visible, " + size + ": the middle of the window (world -1 to 1), enlarged 4 times; " +
                 describe(spots(*image, black)),
             submission);
    }
    x.request_close(*window);
    program.wait_for_exit(exit_timeout);
}

} // namespace conform
