// Which sandbox runs the programs, and what every output says of it: its
// name, what it lacks where it is a weaker one, its layers and its bounds.
#pragma once

#include "submission.hpp"

#include <string>

namespace conform {

// What bounded the programs: a cgroup each, or the bounds that stand in for
// one; or that none did, unsandboxed.
std::string sandbox_bounds(bool sandboxed);

// Fills in the facts of the sandbox that runs the programs, and says on
// stderr where it is a weaker one. Where none may check `submissions`, says
// so there too, and gives the reason: the checker's own trouble.
std::string take_the_sandbox(RunFacts &facts, size_t submissions);

} // namespace conform
