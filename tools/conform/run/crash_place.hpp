// Where a program that crashed did so: it runs once more under valgrind's
// memcheck, whose report gives the stack of the fatal signal and the error
// that led to it, with the lines of the student's file.
#pragma once

#include "submission.hpp"

#include <optional>
#include <string>

namespace conform {

// The cause of a crash of the submission's program: what went wrong, in
// memcheck's words, and the line of the student's file it happened on
// (for a source: a program's debug information is its own). `when` says
// when it crashed ("before opening a window"). None where memcheck saw no
// crash, or could not run.
std::optional<Cause> crash_cause(const Submission &s, bool sandboxed, const std::string &when);

} // namespace conform
