// The submissions that the paths given on the command line stand for.
#pragma once

#include "submission.hpp"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace conform {

// Adds the submissions that one --program or --source names (a folder given
// as a source stands for the C and C++ files in it), each with a folder
// name of its own among `taken`; false, with a message, where it names none.
bool add_submissions(const std::string &given, bool source, std::vector<Submission> &submissions,
                     std::set<std::string> &taken);

// A folder name from the file's own name, unique among `taken`, and taken.
std::string name_for(const std::string &path, std::set<std::string> &taken);

// Whether the file's name is a C or C++ source's: .c, .cpp, .cc or .cxx.
bool is_source(const std::filesystem::path &path);

// A glob that matched nothing, among paths that name files, is a warning,
// not a submission: `class/*.c class/*.cpp` of a C++ class has no student
// "class/*.c". Alone, it stays, for the checker to say it matched nothing.
void drop_unmatched_globs(std::vector<Submission> &submissions);

} // namespace conform
