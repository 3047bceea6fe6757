// Whether a file is a program this machine can run, before anything runs it.
#pragma once

#include <string>

namespace conform {

// Why `path` cannot be run here, in a sentence that says what to do, which
// names it as `shown` (as the user typed it), or else as `path`; empty when
// it can.
std::string why_not_runnable(const std::string &path, const std::string &shown = "");

} // namespace conform
