// What one check found, as it writes it for make conform: the one record
// that passes from a check to the checker, in a file that the contract's
// variable names. The check writes it as it declares itself, before the
// program starts, and again when it ends: a record still "running" is a
// check that died on the way.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace harness {

enum class Verdict { Running, Passed, Failed, NotChecked };

// What a failing check found of why: a fault (contract.hpp's name of it),
// and where in the program, where the check can tell.
struct Finding {
    std::string fault;
    std::string where;  // "FILE:LINE" as the program's debug information says it; may be empty
    bool after = false; // what is missing belongs after that line, not on it
    bool operator==(const Finding &other) const
    {
        return fault == other.fault && where == other.where && after == other.after;
    }
};

struct VerdictRecord {
    std::string check;     // "Suite.Name"
    std::string behaviour; // the contract's name of it
    std::string desktop;   // the contract's label of it
    Verdict verdict = Verdict::Running;
    std::string reason;  // one line, in the language of the run
    std::string details; // all the check said
    std::vector<std::string> pictures;
    std::vector<Finding> findings;
    std::string checker_error; // the checker's own trouble, where there was some
    bool held_back = false;    // a wait ran out as a busy machine held it back
    // Not checked for the exercise's sake, not the program's: its reference
    // never rests, or did not do the same twice. It costs no points.
    bool exercise_gap = false;
    // Not checked for want of another behaviour (the contract's name of
    // it), which failed: mending that mends this one too.
    std::string needs;
};

// Writes it whole or not at all: a reader never meets half a record.
void write_record(const std::string &path, const VerdictRecord &record);
// Where a check of a process that runs several writes its record, in the
// folder that the contract's variable names: "Suite.Name" in a file name.
std::string record_in(const std::string &folder, const std::string &check);
// The record at `path`; none where there is none, or it cannot be read.
std::optional<VerdictRecord> read_record(const std::string &path);

} // namespace harness
