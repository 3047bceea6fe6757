// Every output of make conform behind one interface: a table from a name, as
// FORMAT= takes it, to a writer. Each writer is given the whole outcome of
// the run, graded, and a stream: a file, or the console's standard output.
#pragma once

#include "submission.hpp"

#include <cstdio>
#include <string>
#include <vector>

namespace conform {

// What every report is made from, once the stages have run; or why nothing
// was checked.
struct Outcome {
    std::string out; // the output folder, which the pages and pictures are in
    const std::vector<Submission> &submissions;
    const RunFacts &facts;
    std::string refused;       // why nothing is graded: the submission's doing, not the checker's
    std::string checker_error; // the checker's own trouble, for the whole run
    bool stopped() const { return !refused.empty() || !checker_error.empty(); }
};

struct Report {
    const char *name;
    bool one_submission; // it grades one: a class is refused
    void (*write)(const Outcome &, FILE *);
};

// A check's words, or a path, with every path in `folder` named from it,
// as the pages link them: a folder moved, or merged with others, keeps its
// words.
std::string within(const std::string &folder, std::string text);

// lines, vpl, json, junit, gradescope, html.
const std::vector<Report> &reports();
// The report of that name; none where there is none.
const Report *report_named(const std::string &name);
// "lines, vpl, ...", for a message.
std::string report_names();

// Writes it to `path`, whole or not at all.
void write_report_file(const Report &report, const Outcome &outcome, const std::string &path);

// A submission's own files, written as soon as it is done: its page, and
// its results.json, the class's with its entry alone (the paths in it, as
// in the class's, from the class's folder).
void write_submission_files(const std::string &out, const Submission &submission, const RunFacts &facts);
// Its results.json alone.
void write_submission_results(const std::string &out, const Submission &submission, const RunFacts &facts);

// The class's own files: its page, results.json and junit.xml.
void write_class_files(const Outcome &outcome);

// The files that every run leaves in its output folder: each submission's
// own, a page for the class, results.json and junit.xml.
void write_output_folder(const Outcome &outcome);

} // namespace conform
