// A first look at a submission on a private X server: does it open a window
// at all? And pictures of what it shows.
#pragma once

#include "submission.hpp"

#include <string>
#include <vector>

namespace conform {

// Runs the program once: says what keeps it from being checked, if
// anything (its fault, or the checker's own trouble). Saves the window as
// first shown beside the submission's page. `sandboxed`: in make conform's
// sandbox.
void first_look(const Submission &submission, const std::string &dir, bool sandboxed, Look &look);

// The window with the drawing colour made white, at 500 x 500 and at
// 800 x 400: the middle of it, where the points are, enlarged.
void points_pictures(const Submission &submission, const std::string &dir, bool sandboxed, Look &look);

} // namespace conform
