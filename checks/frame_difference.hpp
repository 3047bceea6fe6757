// How a display call's GL calls differ from the frame that belongs, said as
// a person would see it: "glFlush is missing at the end of the frame, so
// nothing reaches the screen", "the points are drawn in white".
#pragma once

#include "contract.hpp"

#include <string>
#include <vector>

struct FrameDifference {
    std::string words;
    harness::Fault fault;
    // The issued call it is about; for a call that is missing, the one it
    // belongs after (or, where `after` is false, before).
    size_t at;
    bool after;
};

// Each difference, in the order of the frame.
std::vector<FrameDifference> frame_differences(const std::vector<std::string> &issued,
                                               const std::vector<std::string> &expected);

// Calls as `apitrace dump` prints them, e.g. "glColor3f(0, 0, 0)". Empty
// when they are the same.
std::string describe_difference(const std::vector<std::string> &issued, const std::vector<std::string> &expected);
