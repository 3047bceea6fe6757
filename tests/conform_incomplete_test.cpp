// What the checker's own trouble leaves: a behaviour that only a CHECKER
// ERROR kept from passing is no grade yet, and every report says the grade
// is incomplete and to run it again, in place of a lower score. A line the
// submission failed beside the trouble still loses its points. At the end,
// the commands that check those again.

#include "report/report.hpp"
#include "rerun.hpp"
#include "rubric.hpp"
#include "run/merge.hpp"
#include "summary.hpp"

#include "hand_made_results.hpp"

#include "contract.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

using namespace conform;
namespace fs = std::filesystem;

static const CheckResult valgrind_trouble = hand_made_result("Memory.NoLeaks", "memory", "bare", Status::CheckerError,
                                                             "valgrind did not start, 3 times: Fatal error at startup");

struct Trouble {
    const char *name;
    std::vector<CheckResult> memory; // its checks; every other behaviour passes, unless `image` fails
    bool image_fails;
    const char *stopped; // the checker's trouble that stopped it whole, or ""
    bool incomplete;
    const char *words; // what stands in the score's place
    const char *score; // else, as the lines say it
};

static void PrintTo(const Trouble &t, std::ostream *os)
{
    *os << t.name;
}

static const Trouble troubles[] = {
    {"MemoryIsTheMachines",
     {valgrind_trouble},
     false,
     "",
     true,
     "incomplete: the checker's own trouble kept memory from being checked; run it again",
     nullptr},
    {"BesideAFailItIsLost",
     {valgrind_trouble,
      hand_made_result("Memory.NoLeaksOpenbox", "memory", "openbox", Status::Fail, "it leaks 64 bytes")},
     false,
     "",
     false,
     "",
     "9 of 10"},
    {"BesideAnotherBehavioursFault",
     {valgrind_trouble},
     true,
     "",
     true,
     "incomplete: the checker's own trouble kept memory from being checked; run it again",
     nullptr},
    {"StoppedWhole",
     {},
     false,
     "Xvfb did not start within 40 s, 3 times",
     true,
     "incomplete: the checker's own trouble kept it from being checked; run it again",
     nullptr},
};

// Made where it stays: a line points at its submission's results, which a
// copy would leave behind.
static void fill(Submission &s, const Trouble &t, const std::string &name)
{
    s.name = name;
    s.given = "class/" + name;
    s.from_source = true;
    if (*t.stopped != '\0') {
        s.look.stop.checker_error = t.stopped;
    } else {
        s.results = t.memory;
        for (const auto &row : harness::behaviour_table)
            if (std::string(row.name) != "memory")
                s.results.push_back(
                    hand_made_result("A.B", row.name, "bare",
                                     t.image_fails && std::string(row.name) == "image" ? Status::Fail : Status::Pass,
                                     "the window stayed white"));
    }
    summarize(s);
    s.grades = grade(s, default_rubric());
}

static std::vector<Submission> class_of(const Trouble &t, const std::vector<std::string> &names)
{
    std::vector<Submission> all(names.size());
    for (size_t i = 0; i < names.size(); ++i)
        fill(all[i], t, names[i]);
    return all;
}

static std::string text_of(const fs::path &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

static std::string written(const char *format, const std::vector<Submission> &submissions)
{
    const fs::path path = fs::temp_directory_path() / ("incomplete-" + std::to_string(getpid()));
    RunFacts facts;
    facts.rubric = "the default rubric";
    write_report_file(*report_named(format), {"/out", submissions, facts, "", ""}, path);
    std::string text = text_of(path);
    fs::remove(path);
    return text;
}

static bool has(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

class Troubles : public ::testing::TestWithParam<Trouble> {};

TEST_P(Troubles, EveryReportSaysTheGradeIsIncomplete)
{
    const Trouble &t = GetParam();
    const auto one = class_of(t, {"a.cpp"});
    const Submission &s = one.front();
    ASSERT_EQ(s.grades.incomplete, t.incomplete);
    const auto memory = std::find_if(s.grades.behaviours.begin(), s.grades.behaviours.end(),
                                     [](const BehaviourGrade &g) { return g.behaviour == "memory"; });
    ASSERT_NE(memory, s.grades.behaviours.end());
    EXPECT_EQ(memory->incomplete, t.incomplete && *t.stopped == '\0');
    EXPECT_EQ(incomplete_words(s.grades), t.words);
    const auto image = std::find_if(s.grades.behaviours.begin(), s.grades.behaviours.end(),
                                    [](const BehaviourGrade &g) { return g.behaviour == "image"; });
    EXPECT_FALSE(image->incomplete) << "its own fault is its own";

    // One stopped whole has its reason on stderr, and no score line.
    const auto lines = written("lines", one);
    if (*t.stopped != '\0') {
        EXPECT_FALSE(has(lines, "Score: ")) << lines;
    } else if (t.incomplete) {
        EXPECT_TRUE(has(lines, std::string("Score: ") + t.words)) << lines;
        EXPECT_FALSE(has(lines, " of 10")) << "no lower score in its place: " << lines;
    } else {
        EXPECT_TRUE(has(lines, std::string("Score: ") + t.score)) << lines;
    }

    const auto vpl = written("vpl", one);
    EXPECT_EQ(has(vpl, "Grade :=>>"), !t.incomplete) << "VPL keeps no grade until it is run again: " << vpl;
    if (t.incomplete && *t.stopped == '\0') {
        EXPECT_TRUE(has(vpl, std::string("Comment :=>>-exercicio1: ") + t.words + "\n")) << vpl;
        EXPECT_TRUE(has(vpl, "Comment :=>>-memory: incomplete\n")) << vpl;
    }

    const auto gradescope = nlohmann::json::parse(written("gradescope", one));
    const std::string output = gradescope["output"];
    EXPECT_EQ(has(output, "INCOMPLETE, no grade: "), t.incomplete) << output;
    if (t.incomplete) {
        EXPECT_DOUBLE_EQ(gradescope["score"].get<double>(), 0) << "Gradescope holds a score: none earned yet";
    }
    for (const auto &test : gradescope["tests"])
        if (test["name"] == "memory" && *t.stopped == '\0') {
            EXPECT_EQ(test.contains("status"), !t.incomplete) << test.dump();
            EXPECT_EQ(has(test["output"].get<std::string>(), "run it again"), t.incomplete) << test.dump();
        }

    const auto results = nlohmann::json::parse(written("json", one))["submissions"][0];
    EXPECT_EQ(results.value("incomplete", false), t.incomplete) << results.dump();

    const auto junit = written("junit", one);
    EXPECT_EQ(has(junit, std::string("<property name=\"incomplete\" value=\"") + t.words + "\"/>"), t.incomplete)
        << junit;

    const auto page = written("html", class_of(t, {"a.cpp", "b.cpp"}));
    EXPECT_EQ(has(page, ">incomplete</td>"), t.incomplete) << page;
}

// The same run merged: the incomplete grade comes back as it was written.
TEST_P(Troubles, SurviveTheMerge)
{
    const Trouble &t = GetParam();
    const fs::path top = fs::temp_directory_path() / ("incomplete-merge-" + std::to_string(getpid()) + "-" + t.name);
    const std::string run = top / "run";
    const auto two = class_of(t, {"a.cpp", "b.cpp"});
    for (const auto &s : two)
        fs::create_directories(s.dir(run));
    RunFacts facts;
    facts.rubric = "the default rubric";
    write_output_folder({run, two, facts, "", ""});
    RunFacts merged_facts;
    const auto merged = merge_runs({run}, top / "class", merged_facts);
    write_merged(top / "class", merged, merged_facts);
    ASSERT_EQ(merged.size(), 2U);
    EXPECT_EQ(merged[0].grades.incomplete, t.incomplete);
    for (size_t i = 0; i < merged[0].grades.behaviours.size(); ++i)
        EXPECT_EQ(merged[0].grades.behaviours[i].incomplete, two[0].grades.behaviours[i].incomplete);
    EXPECT_EQ(text_of(top / "class/results.json"), text_of(top / "run/results.json"));
    fs::remove_all(top);
}

INSTANTIATE_TEST_SUITE_P(Reports, Troubles, ::testing::ValuesIn(troubles),
                         [](const auto &info) { return std::string(info.param.name); });

struct Again {
    const char *name;
    std::vector<std::pair<std::string, bool>> incomplete; // a path as given, and whether it is a source
    RerunSettings settings;
    const char *commands;
};

static void PrintTo(const Again &a, std::ostream *os)
{
    *os << a.name;
}

static const Again agains[] = {
    {"None", {}, {}, ""},
    {"SourcesTogether", {{"class/a.cpp", true}, {"b.c", true}}, {}, "make conform SOURCE='class/a.cpp b.c'\n"},
    {"ASpaceGoesAlone",
     {{"a.cpp", true}, {"my file.cpp", true}, {"c.cpp", true}},
     {},
     "make conform SOURCE='a.cpp c.cpp'\nmake conform SOURCE='my file.cpp'\n"},
    {"AQuoteIsQuoted", {{"it's.cpp", true}}, {}, "make conform SOURCE='it'\\''s.cpp'\n"},
    {"ProgramsApart",
     {{"a.cpp", true}, {"bin/exercicio1", false}},
     {},
     "make conform SOURCE='a.cpp'\nmake conform PROGRAM='bin/exercicio1'\n"},
    {"WithTheRunsSettings",
     {{"a.cpp", true}},
     {"ref/sol.cpp", "my rubric.json", false},
     "make conform SOURCE='a.cpp' REFERENCE='ref/sol.cpp' RUBRIC='my rubric.json' SANDBOX=off\n"},
};

class RunAgain : public ::testing::TestWithParam<Again> {};

TEST_P(RunAgain, NamesOnlyTheIncompleteAsTheyWereGiven)
{
    const Again &a = GetParam();
    std::vector<Submission> all(1); // one graded whole, never named
    all.front().given = "whole.cpp";
    all.front().from_source = true;
    for (const auto &[path, source] : a.incomplete) {
        all.emplace_back();
        all.back().given = path;
        all.back().from_source = source;
        all.back().grades.incomplete = true;
    }
    EXPECT_EQ(rerun_commands(all, a.settings), a.commands);
}

INSTANTIATE_TEST_SUITE_P(Commands, RunAgain, ::testing::ValuesIn(agains),
                         [](const auto &info) { return std::string(info.param.name); });
