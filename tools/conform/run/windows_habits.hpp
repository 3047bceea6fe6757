// What a student's Windows habits leave in a file that Linux cannot build:
// a header that only Windows has, included unguarded.
#pragma once

#include "submission.hpp"

#include <optional>
#include <string>

namespace conform {

// The cause of a build that stopped at a header of Windows alone, from the
// compiler's `output` (the build's copy `source` named `given`): its line
// in the student's file, and the change that keeps it to Windows. None
// where the build stopped at anything else.
std::optional<Cause> windows_header_cause(const std::string &output, const std::string &source,
                                          const std::string &given);

} // namespace conform
