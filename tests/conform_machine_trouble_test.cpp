// The machine's trouble, put in on purpose: a tool that is slow or fails to
// start is started again, and where it never starts, its line is the
// checker's trouble in the tool's own words. The student never pays for it.

#include "class_run.hpp"
#include "contract.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>

struct Trouble {
    const char *name;
    const char *variable; // the tool's stand-in
    const char *stand_in;
    bool passes;        // every line, after the tries again
    const char *memory; // else the memory line's status
    const char *words;  // and its reason's words
    int status;         // make conform's
    friend void PrintTo(const Trouble &t, std::ostream *os) { *os << t.name; }
};

static const Trouble troubles[] = {
    {"XvfbSlowAtFirst", harness::variable::xvfb, XVFB_SLOW_AT_FIRST, true, "PASS", "", 0},
    {"ValgrindNeverStarts", harness::variable::valgrind, VALGRIND_FAILS_TO_START, false, "CHECKER ERROR",
     "valgrind did not start, 3 times: valgrind:  Fatal error at startup: a function redirection", 2},
};

class MachineTrouble : public ::testing::TestWithParam<Trouble> {};

TEST_P(MachineTrouble, CostsTheStudentNothing)
{
    const Trouble &t = GetParam();
    const std::string out = MACHINE_TROUBLE_OUTPUT_DIR "/" + std::string(t.name);
    const std::string mark = out + "-first-start";
    std::filesystem::remove_all(out);
    std::filesystem::remove_all(mark);
    const ClassRun run =
        run_conform(out, {"--source", MAIN_SOURCE}, {{t.variable, t.stand_in}, {"XVFB_STAND_IN_MARK", mark}});
    ASSERT_TRUE(run.status) << "still running after 25 minutes";
    EXPECT_TRUE(run.status->exited_with(t.status)) << run.status->describe() << "\n" << run.output;
    const auto *s = submission_in(run.results, "main.cpp");
    ASSERT_NE(s, nullptr) << run.output;
    EXPECT_EQ(s->at("passed"), t.passes) << run.output;
    for (const auto &line : s->at("behaviours")) {
        const std::string behaviour = line.at("behaviour"), status = line.at("status"), reason = line.at("reason");
        if (behaviour != "memory") {
            EXPECT_EQ(status, "PASS") << behaviour << " (" << line.at("desktop") << "): " << reason;
            continue;
        }
        EXPECT_EQ(status, t.memory) << reason;
        EXPECT_NE(reason.find(t.words), std::string::npos) << reason;
    }
    if (std::string(t.variable) == harness::variable::xvfb) {
        EXPECT_TRUE(std::filesystem::exists(mark)) << "the stand-in never failed a start";
    }
    std::filesystem::remove_all(mark);
}

INSTANTIATE_TEST_SUITE_P(Faults, MachineTrouble, ::testing::ValuesIn(troubles),
                         [](const auto &info) { return std::string(info.param.name); });
