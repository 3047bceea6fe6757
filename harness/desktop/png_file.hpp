// Saving a window snapshot as a PNG file.
#pragma once

#include "image.hpp"

#include <string>

namespace harness {

// Returns false, with the reason in `error`, if the file cannot be written.
bool write_png(const Image &image, const std::string &path, std::string &error);

} // namespace harness
