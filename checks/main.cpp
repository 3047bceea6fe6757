// The checks' own main: GoogleTest's, after the language of the reasons is
// chosen, as make conform passes it on (CONFORM_LANG), with the listener
// that writes each check's verdict record; and what a program left
// running in a sandbox without namespaces, orphaned to this process, ends
// with its check.

#include "child_process.hpp"
#include "proc.hpp"
#include "program_under_test.hpp"
#include "translation.hpp"
#include "verdict.hpp"

#include <gtest/gtest.h>

#include <csignal>

// Between two checks of one process, what the first's program left, so
// that the next starts as in a process of its own.
class OrphansEnded : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo & /*test*/) override { harness::end_orphans(); }
};

int main(int argc, char **argv)
{
    harness::choose_language();
    harness::adopt_orphans();
    std::signal(SIGPIPE, SIG_IGN); // a lost X connection is said, not died of

    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(checks::verdict_listener());
    ::testing::UnitTest::GetInstance()->listeners().Append(new OrphansEnded);
    const int status = RUN_ALL_TESTS();
    end_handed_on_run();
    harness::end_children();
    return status;
}
