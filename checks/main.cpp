// The checks' own main: GoogleTest's, after the language of the reasons is
// chosen, as make conform passes it on (CONFORM_LANG).

#include "translation.hpp"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    harness::choose_language();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
