// The machine's trouble, put in on purpose: a tool that is slow or fails to
// start is started again, a check whose process is killed runs again, and
// where a tool never starts, its line is the checker's trouble in the
// tool's own words. The student never pays for it.

#include "class_run.hpp"
#include "contract.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

// What the stand-in leaves: every line passes after the tries again; or
// the lines of the behaviours that need the tool, or the whole submission,
// are the checker's trouble in the tool's words, and its grade is
// incomplete, to run again.
enum class Left { Nothing, Behaviours, Whole };

struct Trouble {
    const char *name;
    const char *variable; // the tool's stand-in
    const char *stand_in;
    Left left;
    std::set<std::string> behaviours; // those left, in Left::Behaviours
    const char *words;                // the checker error's words, where it left one
    bool marks;                       // the stand-in marks the start it spoiled
    friend void PrintTo(const Trouble &t, std::ostream *os) { *os << t.name; }
};

static const Trouble troubles[] = {
    {"XvfbSlowAtFirst", harness::variable::xvfb, XVFB_SLOW_AT_FIRST, Left::Nothing, {}, "", true},
    {"CheckKilledOnce", harness::variable::xvfb, XVFB_KILLS_ITS_CHECK_ONCE, Left::Nothing, {}, "", true},
    {"OpenboxKilledInACheck", harness::variable::openbox, OPENBOX_KILLED_ONCE, Left::Nothing, {}, "", true},
    {"XvfbKilledInACheck", harness::variable::xvfb, XVFB_KILLED_IN_A_RUN, Left::Nothing, {}, "", true},
    {"XvfbNeverStarts",
     harness::variable::xvfb,
     XVFB_NEVER_STARTS,
     Left::Whole,
     {},
     "Xvfb did not start, 3 times: Xvfb stand-in: cannot load the GLX module",
     false},
    {"ValgrindNeverStarts",
     harness::variable::valgrind,
     VALGRIND_FAILS_TO_START,
     Left::Behaviours,
     {"memory"},
     "valgrind did not start, 3 times: valgrind:  Fatal error at startup: a function redirection",
     false},
    {"ApitraceMissing",
     harness::variable::apitrace,
     "/nonexistent/apitrace",
     Left::Behaviours,
     {"calls", "input"},
     "apitrace cannot be run: /nonexistent/apitrace: No such file or directory (apt-get install apitrace)",
     false},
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
        run_conform(out, {"--source", MAIN_SOURCE}, {{t.variable, t.stand_in}, {"STAND_IN_MARK", mark}});
    ASSERT_TRUE(run.status) << "still running after 25 minutes";
    EXPECT_TRUE(run.status->exited_with(t.left == Left::Nothing ? 0 : 2)) << run.status->describe() << "\n"
                                                                          << run.output;
    const auto *s = submission_in(run.results, "main.cpp");
    ASSERT_NE(s, nullptr) << run.output;
    EXPECT_EQ(s->at("passed"), t.left == Left::Nothing) << run.output;
    // Never a lower score: a grade to run again, and the command for it.
    EXPECT_EQ(s->value("incomplete", false), t.left != Left::Nothing) << s->dump();
    EXPECT_EQ(run.output.find("make conform SOURCE=") != std::string::npos, t.left != Left::Nothing) << run.output;
    if (t.left == Left::Whole) {
        EXPECT_NE(s->value("checker_error", "").find(t.words), std::string::npos) << s->dump();
    }
    for (const auto &line : s->at("behaviours")) {
        const std::string behaviour = line.at("behaviour"), status = line.at("status"), reason = line.at("reason");
        if (t.left != Left::Behaviours || t.behaviours.count(behaviour) == 0) {
            EXPECT_EQ(status, "PASS") << behaviour << " (" << line.at("desktop") << "): " << reason;
            continue;
        }
        EXPECT_EQ(status, "CHECKER ERROR") << reason;
        EXPECT_NE(reason.find(t.words), std::string::npos) << reason;
    }
    EXPECT_EQ(std::filesystem::exists(mark), t.marks) << "the stand-in never spoiled a start";
    std::filesystem::remove_all(mark);
}

INSTANTIATE_TEST_SUITE_P(Faults, MachineTrouble, ::testing::ValuesIn(troubles),
                         [](const auto &info) { return std::string(info.param.name); });

// A scratch folder on a file system with no room left: the checker's
// trouble, in the system's words, before any student is judged. Only root
// can make a file system that small of its own.
TEST(MachineTrouble, AFullScratchFolderIsTheCheckers)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to mount a file system of 1 MiB";
    const std::string out = MACHINE_TROUBLE_OUTPUT_DIR "/FullScratchFolder";
    const std::string full = out + "-scratch";
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(full);
    ASSERT_EQ(mount("tmpfs", full.c_str(), "tmpfs", 0, "size=1m"), 0) << std::strerror(errno);
    struct Unmount {
        std::string at;
        ~Unmount()
        {
            umount2(at.c_str(), MNT_DETACH);
            std::filesystem::remove_all(at);
        }
    } unmount{full};
    {
        std::ofstream fill(full + "/fill");
        const std::string block(size_t{64} * 1024, '\0');
        while (fill.write(block.data(), static_cast<std::streamsize>(block.size())))
            ;
    }
    const ClassRun run = run_conform(out, {"--source", MAIN_SOURCE}, {{harness::variable::staging, full}});
    ASSERT_TRUE(run.status) << "still running after 25 minutes";
    EXPECT_TRUE(run.status->exited_with(2)) << run.status->describe() << "\n" << run.output;
    EXPECT_NE(run.output.find("CHECKER ERROR"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("No space left on device"), std::string::npos) << run.output;
    const auto submissions =
        run.results.is_object() ? run.results.value("submissions", nlohmann::json::array()) : nlohmann::json::array();
    for (const auto &s : submissions)
        EXPECT_TRUE(s.value("checker_error", "").find("No space") != std::string::npos || s.value("passed", false))
            << "a student paid for it: " << s.dump();
}
