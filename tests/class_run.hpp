// The class test's runs of make conform: the class, or some of it, with
// processes that spin beside it where asked; and the one quiet run that
// every test of the class reads.
#pragma once

#include "child_process.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <set>
#include <string>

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

// One run of the checker for every test of the class; it takes a while.
const ClassRun &class_run();

// Its entry for the submission `name`, or none.
const nlohmann::json *submission(const std::string &name);
