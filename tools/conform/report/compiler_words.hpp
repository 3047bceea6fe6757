// What a student needs of the compiler's messages: the first error, with
// the lines of their file that it shows, under their file's name.
#pragma once

#include <string>

namespace conform {

// The compiler's first error and the source lines it shows under it, with
// `source`, the build's copy of the file, named `given`; empty where it
// gave none.
std::string first_error(const std::string &log, const std::string &source, const std::string &given);

} // namespace conform
