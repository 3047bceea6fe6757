// The class test's runs of make conform: the class, or some of it, with
// processes that spin beside it where asked; and the one quiet run that
// every test of the class reads.
#pragma once

#include "child_process.hpp"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// NOLINTNEXTLINE(bugprone-exception-escape): json's constructors may throw, and end the tests then
struct ClassRun {
    std::optional<harness::ExitStatus> status;
    std::string output;
    nlohmann::json results;
};

// The class, or those of it that `only` names (by their file's name),
// checked into `out`; with `busy` processes that spin beside the checker
// the whole time, at its own priority, as other work on a shared server
// does; with `reference`, judged by what that source is seen to do.
ClassRun run_class(const std::string &out, unsigned busy, const std::set<std::string> &only = {},
                   const std::string &reference = "");

// Exercise 1 written otherwise, correct each: exercises/exercicio1/correct/.
std::vector<std::string> correct_sources();

// A run of the checker with these arguments after its output folder `out`,
// and these variables besides the test's own, seen to its end (or to 25
// minutes), with the results.json it wrote.
ClassRun run_conform(const std::string &out, const std::vector<std::string> &args,
                     const std::map<std::string, std::optional<std::string>> &env = {});

// One run of the checker for every test of the class; it takes a while.
const ClassRun &class_run();

// The entry for the submission `name` in a run's results, or none; and in
// the class run's.
const nlohmann::json *submission_in(const nlohmann::json &results, const std::string &name);
const nlohmann::json *submission(const std::string &name);
