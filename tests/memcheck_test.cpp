// The program under valgrind's memcheck, from start to a close of its
// window: no memory error, and no leak, in our code.

#include "program_under_test.hpp"

using namespace harness;

// Valgrind runs Mesa's JIT-compiled rendering code some 50 times slower.
constexpr auto valgrind_timeout = std::chrono::seconds(90);

class Memcheck : public ProgramTest {};

TEST_F(Memcheck, FindsNothingFromStartToClose)
{
#ifdef EXERCICIO1_SANITIZED
    GTEST_SKIP() << "valgrind cannot run a sanitizer build";
#endif
    const Launch launch{{},
                        {},
                        {},
                        {VALGRIND, "--tool=memcheck", "--error-exitcode=99", "--leak-check=full",
                         "--show-leak-kinds=definite", "--errors-for-leak-kinds=definite", "--num-callers=40",
                         // Names the frames of Mesa's driver, unloaded before the leak check.
                         "--keep-debuginfo=yes", std::string("--suppressions=") + VALGRIND_SUPPRESSIONS}};
    ASSERT_NO_FATAL_FAILURE(start_and_wait_for_window(launch, valgrind_timeout));
    ASSERT_TRUE(wait_until_all(black, valgrind_timeout)) << program->output();
    EXPECT_TRUE(closes_with_status_zero(valgrind_timeout));
    EXPECT_NE(program->stderr_text().find("ERROR SUMMARY: 0 errors"), std::string::npos) << program->stderr_text();
}
