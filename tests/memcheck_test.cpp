// The program under valgrind's memcheck, from start, through redisplays and a
// resize, to a close of its window: no memory error, and no leak, in our
// code. A block lost in one frame is only lost once the next frame has
// dropped it, so the run draws several.

#include "program_under_test.hpp"

#include <sstream>

using namespace harness;

// Valgrind runs Mesa's JIT-compiled rendering code some 50 times slower.
constexpr auto valgrind_timeout = std::chrono::seconds(90);

// What valgrind found, said in a line: its leak summary's "definitely lost"
// and the first error it reported.
static std::string findings(const std::string &report)
{
    std::string said;
    std::istringstream lines(report);
    std::string line, first_error;
    while (std::getline(lines, line)) {
        const auto text = line.find("== ") != std::string::npos ? line.substr(line.find("== ") + 3) : line;
        if (text.find("definitely lost:") != std::string::npos && text.find(" 0 bytes") == std::string::npos)
            said = "memory is lost: " + text.substr(text.find_first_not_of(' '));
        else if (first_error.empty() &&
                 (text.rfind("Invalid ", 0) == 0 || text.rfind("Conditional jump", 0) == 0 ||
                  text.rfind("Use of uninitialised", 0) == 0 || text.rfind("Mismatched free", 0) == 0))
            first_error = text;
    }
    if (!first_error.empty())
        said += (said.empty() ? "" : "; ") + ("memcheck reports: " + first_error);
    return said.empty() ? "memcheck failed the run" : said;
}

class Memcheck : public ProgramTest {
protected:
    Memcheck() : ProgramTest("memory") {}
};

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
    NEEDS(start_and_wait_for_window(launch, valgrind_timeout), "a window (window)");
    NEEDS(wait_until_handled(valgrind_timeout), "a program that waits for events (load)");
    for (int round = 1; round <= 3; ++round) {
        x.expose(window);
        NEEDS(wait_until_handled(valgrind_timeout), "a program that waits for events (load)");
    }
    x.resize(window, 800, 400);
    NEEDS(wait_until_handled(valgrind_timeout), "a program that waits for events (load)");
    const auto status = close_and_wait(valgrind_timeout);
    ASSERT_TRUE(status) << "still running under valgrind " << valgrind_timeout.count()
                        << " s after the window was closed";
    const std::string report = program->stderr_text();
    EXPECT_TRUE(status->exited_with(0) && report.find("ERROR SUMMARY: 0 errors") != std::string::npos)
        << findings(report) << " (" << status->describe() << ")\n"
        << report;
}
