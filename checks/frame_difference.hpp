// How a frame's effect differs from the exercise's, said as a person would
// see it: "the points are drawn in white (glColor3f(1, 1, 1)); the
// exercise's are black", "glFlush is missing at the end of the frame".
// Only what the picture would show counts: a default set again, or the
// same shape drawn another way, is no difference.
#pragma once

#include "contract.hpp"
#include "frame_effect.hpp"

#include <string>
#include <vector>

struct FrameDifference {
    std::string words;
    harness::Fault fault;
    // The student's call it is about, or no_call; where a call is missing,
    // the one it belongs after.
    size_t call;
    bool after;
};

// A frame and the trace it came from.
struct TracedFrame {
    const FrameEffect &effect;
    const std::vector<TracedCall> &calls;
};

// Each difference of `seen` from `expected`, colours within `tolerance`
// of 255. `exercise_1` says the points in Exercise 1's own coordinates.
std::vector<FrameDifference> frame_differences(const TracedFrame &seen, const TracedFrame &expected, int tolerance,
                                               bool exercise_1);

// The words of all of them, in one line.
std::string described(const std::vector<FrameDifference> &differences);
