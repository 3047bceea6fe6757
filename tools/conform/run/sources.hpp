// Submissions given as source files: built exactly as main.cpp is, all at
// once, each in the sandbox, and what the compiler said of each.
#pragma once

#include "submission.hpp"

#include <string>
#include <vector>

namespace conform {

// Builds every source submission that can be checked; each gets its
// program, or why not: "did not compile" only where the compiler rejected
// the file, and a checker error where the build failed before that.
void build_sources(std::vector<Submission> &submissions, const std::string &out, bool sandboxed);

// What a build's output says went wrong, for the submission `given`:
// "did not compile: FILE:LINE:COL: error: ..." or "did not link: ..." (the
// submission's fault), or empty when neither compiler nor linker refused it.
std::string compiler_verdict(const std::string &output, const std::string &source, const std::string &given);

} // namespace conform
