// The submissions that the checker's own trouble left ungraded, and the
// command that checks them again, as the person who ran the class types it.
#pragma once

#include "submission.hpp"

#include <string>
#include <vector>

namespace conform {

// What the first run was given beyond its submissions, for the run again.
struct RerunSettings {
    std::string reference; // as given, or empty
    std::string rubric;    // as given, or empty
    bool sandboxed = true;
};

// "make conform SOURCE='a.cpp b.cpp'" and the like, one command a line:
// the sources and the programs of those whose grade is incomplete, each
// path quoted for the shell. A path with white space in it goes alone, as
// make conform takes a value that names one file whole. Empty where every
// grade is complete.
std::string rerun_commands(const std::vector<Submission> &submissions, const RerunSettings &settings);

} // namespace conform
