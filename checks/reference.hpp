// The contract where make conform is given a teacher's reference program:
// what the reference was seen to do, recorded by the recorder's runs of it
// (record_reference.cpp) into a folder that EXERCICIO1_REFERENCE names. A
// check reads from it what it expects; without a reference, a check expects
// Exercise 1, as written in its own code.
#pragma once

#include "contract.hpp"
#include "exercise_input.hpp"
#include "gl_trace.hpp"
#include "image.hpp"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace reference {

// The folder of the record, or "" without a reference.
std::string folder();

// What the recorder saw, under a name of its own: a text, or a picture.
void record(const std::string &name, const std::string &text);
void record(const std::string &name, const harness::Image &picture);
std::optional<std::string> text(const std::string &name);
std::optional<harness::Image> picture(const std::string &name);
// The picture's file.
std::string picture_path(const std::string &name);

// Whether `image` is what the reference showed at `moment`: all black
// without a reference, as Exercise 1 is.
bool matches(const std::string &moment, const harness::Image &image);
// How many pixels of `image` differ from `expected` by more than the
// exercise's tolerance, or all of them where the sizes differ.
size_t pixels_differing(const harness::Image &image, const harness::Image &expected);
// The same of what the pictures cover, their colours apart: pixels that
// differ from their own picture's ground (its most common colour) in one
// and not in the other. A shape drawn in another colour, or on another
// ground, covers the same.
size_t shape_pixels_differing(const harness::Image &image, const harness::Image &expected);
// Where `image` differs from `expected`: red there, and elsewhere the
// student's picture, dimmed. Of the same size.
harness::Image difference(const harness::Image &image, const harness::Image &expected);
// How far a colour channel may be from the reference's: 0, the same
// picture, unless the exercise's notes declare more for a scene that Mesa
// does not draw the same from run to run (a blend across a triangle, say).
int tolerance();

// The exercise's window and frame: the reference's where one was given.
std::string title();
int width();
int height();
// The exercise's GL calls through the calls check's redisplays, from its
// first frame to the one after the resize to 800 x 400: the reference's, as
// apitrace recorded them, or Exercise 1's, as its program makes them.
std::vector<TracedCall> trace();
// Exercise 1's, in a window first of that size.
std::vector<TracedCall> exercise_1_trace(int width = harness::window_width, int height = harness::window_height);
// What the recorder keeps of a trace, under `name`, for trace() (or
// recorded_trace(name)) to read.
void record_trace(const std::vector<TracedCall> &calls, const std::string &name = "calls");
// The trace kept under `name`; empty where there is none.
std::vector<TracedCall> recorded_trace(const std::string &name);
// The position the reference's window asks for (glutInitWindowPosition);
// nothing where it asks for none, as Exercise 1's does not.
std::optional<std::pair<int, int>> position();
// Where "-geometry +X+Y" puts the window: there, unless the reference's own
// position wins over it, as the recorder saw (glutInitWindowPosition after
// glutInit): then at that. Whether it is the reference's, in `own`.
std::pair<int, int> placed_by_geometry(int x, int y, bool &own);

// The exercise's own input, where its notes give one: then it is played
// in place of the checks' own list.
std::optional<harness::ExerciseInput> input();
// Why the recorder left `name` out of the contract (the reference did not
// show or do the same in two runs), or nothing where it kept it.
std::optional<std::string> left_out(const std::string &name);

// Whether the reference draws differently at each moment though its clock
// stands still (it counts frames, say): then its pictures and frames are no
// contract.
bool animated();
// Whether the reference's pictures move as its clock does (a timer, or an
// idle function that reads the time): then every run of it, and of each
// submission, is on the checks' driven clock, which stands still until a
// check moves it to one of the `moments`.
bool clock_driven();
// Whether the reference never rests, though its clock stands still: its
// display asks for a redisplay, say.
bool busy();
// Whether it has an idle function, which spins on any clock but the
// driven one.
bool idle_function();
// The moments of the program's own time, in ms, at which an animation's
// pictures are compared; "Moment-MS" in the record.
inline constexpr std::array<long, 5> moments = {0, 100, 500, 1000, 2000};
std::string moment_name(long ms);
// "0.5 s", as the reasons say a moment.
std::string moment_words(long ms);

// Whether the exercise is Exercise 1: no reference, or one whose window and
// frame are Exercise 1's. The checks that know only Exercise 1's scene (its
// points' pixels, its advice) judge only then.
bool is_exercise_1();

} // namespace reference
