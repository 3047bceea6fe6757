// The checks' own main: GoogleTest's, after the language of the reasons is
// chosen, as make conform passes it on (CONFORM_LANG); and what a program
// left running in a sandbox without namespaces, orphaned to this process,
// ends with it.

#include "proc.hpp"
#include "translation.hpp"

#include <gtest/gtest.h>

#include <csignal>

int main(int argc, char **argv)
{
    harness::choose_language();
    harness::adopt_orphans();
    std::signal(SIGPIPE, SIG_IGN); // a lost X connection is said, not died of

    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    harness::end_children();
    return status;
}
