// The input that the input's checks send, as the recorder of a reference
// sends it too, so that what the reference did with it is the contract:
// keys, every button, the wheel and the pointer, and the frames it draws.
#pragma once

#include "gl_trace.hpp"
#include "program_under_test.hpp"

#include "exercise_input.hpp"

#include <optional>
#include <string>
#include <vector>

// The key that ends the reference's program, and with what status; none
// for Exercise 1, which takes no notice of any.
struct EndingKey {
    std::string key;
    int status = 0;
};
std::optional<EndingKey> ending_key();

// The keys pressed: all, or those before the one that ends the program.
std::vector<std::string> keys_to_press();

// Keys, every button, the wheel and the pointer, moving across the window
// at `g` (of `side` pixels), out of it and into it again.
void send_input(harness::XClient &x, const harness::Geometry &g, int side);

// The pointer to the middle of the window, where keys go on a desktop
// without a manager.
void point_into(harness::XClient &x, harness::WindowId window);
// One of the exercise's own steps, as a person does it: a click where it
// lands, a drag from one place to another, the wheel and keys with the
// pointer in the window, and a resize as a manager makes one.
void play(harness::XClient &x, harness::WindowId window, const harness::InputStep &step);

// The window's side while the input's frames are counted.
inline constexpr int counted_side = 600;

class InputTest : public ProgramTest {
protected:
    InputTest() : ProgramTest(harness::Behaviour::Input) {}

    // Of a program started under a trace: a size of the test's own marks
    // where the counting starts (freeglut's reshape sets the viewport to
    // it, and the trace records that). A resize sends the program two
    // events, ConfigureNotify and Expose; read apart, they would make two
    // frames. So they are queued while the program is stopped, and it reads
    // both at once: one frame. (The second round trip makes sure the server
    // has written them out.)
    ::testing::AssertionResult resize_for_counting();
};

// The call that marks the start, and the display calls since it, or
// nothing where the trace has no such call.
std::string counting_marker();
std::optional<size_t> frames_since_marker(const std::vector<TracedCall> &calls);
