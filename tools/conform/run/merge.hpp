// conform --merge: one class from the results that separate runs wrote,
// one run for each submission or a few, on one machine or on many (a
// Slurm job array, a Kubernetes Indexed Job).
#pragma once

#include "submission.hpp"

#include <stdexcept>
#include <string>
#include <vector>

namespace conform {

// Runs of two exercises: no class, and nothing written.
class OtherExercise : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The submissions of each run's output folder, in the order given, with
// their pages and pictures copied into `out` (made fresh), and the facts
// of the run that the first of them tells. A folder with no results.json,
// or one that cannot be read, is a submission of its own, named after the
// folder and not checked: the run that was to write it was stopped, or
// never ran. Throws OtherExercise where the runs checked different
// exercises.
std::vector<Submission> merge_runs(const std::vector<std::string> &dirs, const std::string &out, RunFacts &facts);

// The merged class's files: its own, and each submission's results.json
// written anew, its page too where no run wrote one.
void write_merged(const std::string &out, const std::vector<Submission> &submissions, const RunFacts &facts);

} // namespace conform
