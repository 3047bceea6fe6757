// What valgrind's memcheck found, read from its XML report (--xml-fd), which
// it writes out of the program's reach: never from what the program prints,
// as the program may print anything.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct MemcheckError {
    std::string kind; // "InvalidRead", "Leak_DefinitelyLost", ...
    std::string what; // memcheck's own words
    // A leak's loss, as numbers: empty where the report gives none.
    std::string leaked_bytes, leaked_blocks;
    std::vector<std::string> frames; // "function (file:line)", innermost first

    bool is_leak() const { return kind.rfind("Leak_", 0) == 0; }
};

struct MemcheckReport {
    // Whether memcheck saw the program to its end. A program that replaces
    // itself with another (exec) leaves it before its leak check.
    bool finished = false;
    std::vector<MemcheckError> errors;
    // The signal that ended the program, if one did: its name as the kind
    // ("SIGSEGV"), what happened as the words ("Access not within mapped
    // region at address 0x0"), and where.
    std::optional<MemcheckError> fatal_signal;
};

// Nothing where `xml` is not the whole report of one memcheck run.
std::optional<MemcheckReport> read_memcheck_report(const std::string &xml);
