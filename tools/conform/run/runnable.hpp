// Whether a file is a program this machine can run, before anything runs it.
#pragma once

#include <string>

namespace conform {

// Why `path` cannot be run here, in a sentence that says what to do; empty
// when it can.
std::string why_not_runnable(const std::string &path);

} // namespace conform
