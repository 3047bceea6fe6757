// The exercise's filled shapes as a student calls them: "of the triangle",
// "of the square", where the frame draws one; else "of the filled shapes".
#pragma once

#include "frame_effect.hpp"

#include <string>
#include <vector>

// In the reader's language: "of the triangle" is "do triângulo".
std::string of_the_shapes(const std::vector<const Primitive *> &fills);
