#include "input_run.hpp"

#include "input_keys.hpp"
#include "reference.hpp"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <sstream>
#include <stdexcept>

using namespace harness;

// The record holds a key and a status separated by white space, as in "q 0"; a missing or
// incomplete one gives nothing.
std::optional<EndingKey> ending_key()
{
    std::istringstream seen(reference::text("ends_on").value_or(""));
    EndingKey ending;
    if (!(seen >> ending.key >> ending.status))
        return std::nullopt;
    return ending;
}

std::vector<std::string> keys_to_press()
{
    std::vector<std::string> keys;
    const auto ending = ending_key();
    for (const char *key : input_keys) {
        // An ending key of "Return" leaves Escape and q; one that is not in the list leaves all
        // the keys.
        if (ending && ending->key == key)
            break;
        keys.emplace_back(key);
    }
    return keys;
}

void send_input(XClient &x, const Geometry &g, int side)
{
    const int inside_x = g.x + side / 2, inside_y = g.y + side / 2;
    x.move_pointer(g.x + side + 50, g.y + side + 50); // outside
    x.move_pointer(inside_x, inside_y);               // enters
    for (const auto &key : keys_to_press())
        x.press_key(key.c_str());
    for (unsigned int button = 1; button <= 5; ++button) // 4 and 5: the wheel
        x.click(button);
    // Moves 100 pixels right and up from the middle, in steps of 5.
    for (int step = 1; step <= 20; ++step)
        x.move_pointer(inside_x + step * 5, inside_y - step * 5);
    x.move_pointer(g.x + side + 50, g.y + side + 50); // leaves
    x.move_pointer(inside_x, inside_y);               // and enters again
}

void point_into(XClient &x, WindowId window)
{
    if (const auto g = x.geometry(window))
        x.move_pointer(g->x + g->width / 2, g->y + g->height / 2);
}

void play(XClient &x, WindowId window, const InputStep &step)
{
    const auto g = x.geometry(window);
    if (!g)
        throw std::runtime_error("the window could not be read");
    // At a fraction of the client area as it is now, from its top left.
    const auto go_to = [&](double fx, double fy) {
        x.move_pointer(g->x + static_cast<int>(std::floor(fx * g->width)),
                       g->y + static_cast<int>(std::floor(fy * g->height)));
    };
    constexpr int drag_moves = 10;
    switch (step.kind) {
    case StepKind::Key:
        point_into(x, window);
        x.press_key(step.key.c_str());
        break;
    case StepKind::Click:
        go_to(step.x, step.y);
        x.click(step.button);
        break;
    case StepKind::Drag:
        go_to(step.x, step.y);
        x.press_button(step.button);
        for (int move = 1; move <= drag_moves; ++move)
            go_to(step.x + (step.to_x - step.x) * move / drag_moves, step.y + (step.to_y - step.y) * move / drag_moves);
        x.release_button(step.button);
        break;
    case StepKind::Wheel:
        point_into(x, window);
        x.click(step.button);
        break;
    case StepKind::Resize:
        x.resize(window, step.width, step.height);
        break;
    }
}

::testing::AssertionResult InputTest::resize_for_counting()
{
    program->signal(SIGSTOP);
    // The resize must wait until the program has really stopped, or it could read the first event
    // alone.
    if (!wait_until([&] { return program->stopped(); }, exit_timeout))
        return ::testing::AssertionFailure() << _("the program did not stop on SIGSTOP");
    x.resize(window, counted_side, counted_side);
    if (x.take_error())
        return ::testing::AssertionFailure() << _("the X server refused the resize");
    program->signal(SIGCONT);
    return ::testing::AssertionSuccess();
}

std::string counting_marker()
{
    return "glViewport(0, 0, " + std::to_string(counted_side) + ", " + std::to_string(counted_side) + ")";
}

std::optional<size_t> frames_since_marker(const std::vector<TracedCall> &calls)
{
    const std::string marker = counting_marker();
    const auto at = std::find_if(calls.begin(), calls.end(), [&](const TracedCall &c) { return c.text == marker; });
    if (at == calls.end())
        return std::nullopt;
    // A marker with no display call after it gives 0, not nothing.
    return display_calls(at, calls.end()).size();
}
