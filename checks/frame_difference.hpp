// How a display call's GL calls differ from the frame that belongs, said as
// a person would see it: "glFlush is missing at the end of the frame, so
// nothing reaches the screen", "the points are drawn in white".
#pragma once

#include <string>
#include <vector>

// Calls as `apitrace dump` prints them, e.g. "glColor3f(0, 0, 0)". Empty
// when they are the same.
std::string describe_difference(const std::vector<std::string> &issued, const std::vector<std::string> &expected);
