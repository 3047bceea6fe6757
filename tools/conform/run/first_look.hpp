// A first look at a submission on a private X server: does it open a window
// at all? And pictures of what it shows.
#pragma once

#include "submission.hpp"

#include <functional>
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

// Both, for each submission in a process of its own with a deadline, up to
// `parallel` at once: a program that breaks the checker's X connection, or
// grabs the X server and never lets go, costs its own first look, never the
// checker's run: the look then says why it cannot be checked. `starting`
// is told of each as its look starts.
void look_apart(const std::vector<Submission *> &submissions, const std::string &out, bool sandboxed, int parallel,
                const std::function<void(const Submission &)> &starting);

} // namespace conform
