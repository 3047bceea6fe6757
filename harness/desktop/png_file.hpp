// A window snapshot as a PNG file, and back.
#pragma once

#include "image.hpp"

#include <optional>
#include <string>

namespace harness {

// Returns false, with the reason in `error`, if the file cannot be written.
bool write_png(const Image &image, const std::string &path, std::string &error);
// Reads one back as RGB; nullopt, with the reason, where it cannot.
std::optional<Image> read_png(const std::string &path, std::string &error);

} // namespace harness
