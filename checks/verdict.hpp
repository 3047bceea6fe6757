// The verdict of the check that runs, as make conform reads it: a record
// (contract/verdict_record.hpp) that a GoogleTest listener keeps and writes
// where the contract's variable says.
//
// A check states what must hold with EXPECT_HOLDS or ASSERT_HOLDS, given an
// AssertionResult or a bool, and may stream words after it. Where it does
// not hold, the reason is the result's own message, or else the first line
// of what was streamed, or else the expression: the checker reads it as it
// stands, never out of GoogleTest's wording.
#pragma once

#include "contract.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace checks {

// Declares what the check judges, and writes the record at once: a check
// that the program kills still counts against that behaviour.
void declare(harness::Behaviour behaviour, harness::DesktopKind desktop);
// A picture that the check saved, for the record where a failure names it.
void add_picture(const std::string &path);
// A reason without the marks of the pictures it names: only those named
// are the verdict's.
std::string without_pictures(std::string text);
// What kept the check from judging: it is not checked, for this reason.
void not_checked(const std::string &reason);
// What it was not checked for want of: `what` as NEEDS says it, ending in
// the behaviour that gives it, "a window (window)".
void needs(const std::string &what);
// The same, for the exercise's sake: the reference gives no contract here.
void exercise_gap(const std::string &reason);
// Why the check fails, where it can tell: make conform tells the student
// each fault once. `where` is "FILE:LINE", or empty.
void found(harness::Fault fault, const std::string &where = "", bool after = false);
// The checker's own trouble, not the program's.
void checker_error(const std::string &error);
bool has_checker_error();
void held_back();

// The listener that keeps and writes the records; main() installs it.
::testing::TestEventListener *verdict_listener();

// A failure of EXPECT_HOLDS or ASSERT_HOLDS, with what the check streams
// after it; reported once assigned to a Reported.
class Failure {
public:
    Failure(const char *file, int line, const char *expression, const ::testing::AssertionResult &result)
        : file_(file), line_(line), expression_(expression), own_(result.message())
    {
    }
    template <typename T> Failure &operator<<(const T &value)
    {
        streamed_ << value;
        return *this;
    }
    void report(::testing::TestPartResult::Type type) const;

private:
    const char *file_;
    int line_;
    const char *expression_;
    std::string own_;
    std::ostringstream streamed_;
};

// GoogleTest's own trick, so that a fatal failure can `return` from the
// check after what is streamed.
struct Reported {
    ::testing::TestPartResult::Type type;
    void operator=(const Failure &failure) const
    {
        failure.report(type);
    } // NOLINT(misc-unconventional-assign-operator)
};

} // namespace checks

#define CHECK_HOLDS_(on_failure, type, ...)                                                                            \
    GTEST_AMBIGUOUS_ELSE_BLOCKER_                                                                                      \
    if (const ::testing::AssertionResult holds_{__VA_ARGS__}) {                                                        \
    } else                                                                                                             \
        on_failure ::checks::Reported{type} = ::checks::Failure(__FILE__, __LINE__, #__VA_ARGS__, holds_)
#define EXPECT_HOLDS(...) CHECK_HOLDS_(, ::testing::TestPartResult::kNonFatalFailure, __VA_ARGS__)
#define ASSERT_HOLDS(...) CHECK_HOLDS_(return, ::testing::TestPartResult::kFatalFailure, __VA_ARGS__)
