// Small helpers over the system's files, shared by the harness and its users.
#pragma once

#include <string>

namespace harness {

// All of a file, or "" where it cannot be read.
std::string read_file(const std::string &path);

} // namespace harness
