// The checks' own main: GoogleTest's, after the language of the reasons is
// chosen, as make conform passes it on (CONFORM_LANG), with the listener
// that writes each check's verdict record; and what a program
// left running in a sandbox without namespaces, orphaned to this process,
// ends with it.

#include "proc.hpp"
#include "program_under_test.hpp"
#include "translation.hpp"
#include "verdict.hpp"

#include <gtest/gtest.h>

#include <csignal>

int main(int argc, char **argv)
{
    harness::choose_language();
    harness::adopt_orphans();
    std::signal(SIGPIPE, SIG_IGN); // a lost X connection is said, not died of

    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(checks::verdict_listener());
    const int status = RUN_ALL_TESTS();
    end_handed_on_run();
    harness::end_children();
    return status;
}
