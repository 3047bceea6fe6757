// Reading what one check found from GoogleTest's own JSON report: its
// declared behaviour and desktop, and its result in a person's words.
#pragma once

#include "submission.hpp"

#include <string>

namespace conform {

// Reads the report of a run of one check; throws if it is not there or not
// GoogleTest's.
CheckResult read_report(const std::string &json_file);

// The first thing a failure message says in its own words, without
// GoogleTest's "Value of:" and "Expected:" lines, the file and line, or the
// marks of saved pictures.
std::string reason_in(const std::string &failure);

// The pictures a check saved, from the "[picture: PATH]" marks in its messages.
std::vector<std::string> pictures_in(const std::string &text);

} // namespace conform
