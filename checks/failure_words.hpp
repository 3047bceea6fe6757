// What a failed check says of what it saw, as a person would say it: the
// window's look first, then the numbers.
#pragma once

#include "image.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// "the window is W x H, not EW x EH".
std::string window_size(int width, int height, int expected_width, int expected_height);

// Of a window that is not all `expected`: white where nothing was drawn,
// or where and how much of another colour.
std::string seen_colour(const harness::Image &image, harness::Rgb expected);

// Of lit pixels where `expected` single points belong.
std::string seen_points(const harness::Image &image, const std::vector<harness::Pixel> &expected);

// Whether a program's stderr is exactly `expected`, as the toolkit's own
// messages are; a failure quotes both.
::testing::AssertionResult printed_on_stderr(const std::string &printed, const std::string &expected);

// A message of the toolkit's own, as freeglut prints it on stderr.
std::string toolkit_message(const std::string &text);
