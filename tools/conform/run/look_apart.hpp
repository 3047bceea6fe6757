// Each first look in a process of its own, which tells what it saw in a
// file: a program that breaks the checker's X connection or holds the X
// server costs its own look, never the checker's run.
#pragma once

#include "submission.hpp"

#include <functional>
#include <string>
#include <vector>

namespace conform {

// The first look and its points pictures (first_look.hpp), for each submission in a process of its own with a deadline,
// up to `parallel` at once: a program that breaks the checker's X connection, or grabs the X server and never lets go,
// costs its own first look, never the checker's run: the look then says why it cannot be checked. `starting` is told of
// each as its look starts.
void look_apart(const std::vector<Submission *> &submissions, const std::string &out, bool sandboxed, int parallel,
                const std::function<void(const Submission &)> &starting);

} // namespace conform
