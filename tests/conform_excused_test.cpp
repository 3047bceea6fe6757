// What the exercise's gaps cost: a behaviour that only the exercise kept
// from being checked is left out of the score, and every report says so: its
// line costs nothing, its score is out of the rest, and a merge of the run
// keeps both. Beside it, the same behaviour left unchecked by the program's
// own fault, or failed beside a gap, which still cost, and a submission of
// nothing but gaps, 0 of 0.

#include "language.hpp"
#include "report/report.hpp"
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
#include <iterator>
#include <sstream>

#include <unistd.h>

using namespace conform;
namespace fs = std::filesystem;

static const std::string note = "(the exercise's, not yours: it costs no points)";

// Checks of input, for a row of a table.
template <typename... Results> static std::vector<CheckResult> input(Results... results)
{
    return {results...};
}

// A submission of those checks of input, each other behaviour passing or
// an exercise gap, with its lines and grades.
static Submission checked(const std::vector<CheckResult> &input, bool all_gaps, const std::string &name)
{
    Submission s;
    s.name = name;
    s.given = "class/" + name;
    s.results = input;
    for (const auto &row : harness::behaviour_table)
        if (std::string(row.name) != "input")
            s.results.push_back(all_gaps ? hand_made_gap("A.B", row.name, "bare")
                                         : hand_made_result("A.B", row.name, "bare", Status::Pass));
    summarize(s);
    s.grades = grade(s, default_rubric());
    return s;
}

// What the exercise alone kept from being checked is left out of the score;
// what the program kept from it, or a FAIL beside it, still costs.
enum class Rest { Pass, Gaps, NoWindow }; // the other behaviours; or no window came

struct Excusal {
    const char *name;
    std::vector<CheckResult> input; // its checks
    Rest rest;
    double score, max_score;
    bool excused;
};

static void PrintTo(const Excusal &e, std::ostream *os)
{
    *os << e.name;
}

static const Excusal excusals[] = {
    {"GapIsLeftOut", input(hand_made_gap("A.I", "input", "bare")), Rest::Pass, 9.5, 9.5, true},
    {"GapBesideAPass",
     input(hand_made_result("A.I", "input", "bare", Status::Pass), hand_made_gap("A.IO", "input", "openbox")),
     Rest::Pass, 9.5, 9.5, true},
    {"OwnFaultCosts", input(hand_made_result("A.I", "input", "bare", Status::NotChecked, "needs a window")), Rest::Pass,
     9.5, 10, false},
    {"GapBesideOwnFaultCosts",
     input(hand_made_gap("A.I", "input", "bare"),
           hand_made_result("A.IO", "input", "openbox", Status::NotChecked, "needs a window")),
     Rest::Pass, 9.5, 10, false},
    {"FailBesideGapFails",
     input(hand_made_result("A.I", "input", "bare", Status::Fail, "it ended on a click"),
           hand_made_gap("A.IO", "input", "openbox")),
     Rest::Pass, 9.5, 10, false},
    {"NoWindowCostsAll", input(hand_made_gap("A.I", "input", "bare")), Rest::NoWindow, 0, 10, false},
    {"AllExcused", input(hand_made_gap("A.I", "input", "bare")), Rest::Gaps, 0, 0, true},
};

class Excusals : public ::testing::TestWithParam<Excusal> {};

TEST_P(Excusals, LeaveOutOnlyTheExercisesGaps)
{
    const Excusal &e = GetParam();
    auto s = checked(e.input, e.rest == Rest::Gaps, "a.cpp");
    if (e.rest == Rest::NoWindow)
        s.look.stop.unusable = "it opened no window within 10 s";
    const auto g = grade(s, default_rubric());
    EXPECT_DOUBLE_EQ(g.score, e.score);
    EXPECT_DOUBLE_EQ(g.max_score, e.max_score);
    const auto its = std::find_if(g.behaviours.begin(), g.behaviours.end(),
                                  [](const BehaviourGrade &b) { return b.behaviour == "input"; });
    ASSERT_NE(its, g.behaviours.end());
    EXPECT_EQ(its->excused, e.excused);
    EXPECT_FALSE(its->passed);
    EXPECT_DOUBLE_EQ(its->points, 0);
    EXPECT_DOUBLE_EQ(its->max_points, 0.5) << "the rubric's, excused or not";
    EXPECT_EQ(excused_words(g).empty(), !e.excused);
    // Nor does a gap fail the submission: it passes, as far as it could be
    // checked, and make conform's status says so.
    EXPECT_EQ(s.passed(), e.excused && e.rest != Rest::NoWindow) << "every other line passed";
}

INSTANTIATE_TEST_SUITE_P(Rubrics, Excusals, ::testing::ValuesIn(excusals),
                         [](const auto &info) { return std::string(info.param.name); });

struct Gap {
    const char *name;
    std::vector<CheckResult> input; // its checks; every other behaviour passes
    bool all_gaps;                  // every other behaviour an exercise gap too
    const char *score;              // as the lines say it
    const char *words;              // what it is out of, where input was left out
    double max_score;
    bool excused;  // input is left out
    bool gap_line; // some line of input is an exercise gap
    const char *vpl_grade;
};

static void PrintTo(const Gap &g, std::ostream *os)
{
    *os << g.name;
}

static const Gap gaps[] = {
    {"InputIsTheExercises", input(hand_made_gap("Input.Keys", "input", "bare")), false, "9.5 of 9.5",
     "input could not be checked for this exercise", 9.5, true, true, "10"},
    {"InputIsItsOwn",
     input(hand_made_result("Input.Keys", "input", "bare", Status::NotChecked, "needs a window (window): none came")),
     false, "9.5 of 10", "", 10, false, false, "9.5"},
    {"InputFailsBesideAGap",
     input(hand_made_result("Input.Keys", "input", "bare", Status::Fail, "it ended on a click"),
           hand_made_gap("Input.KeysOpenbox", "input", "openbox")),
     false, "9.5 of 10", "", 10, false, true, "9.5"},
    {"NothingCouldBeChecked", input(hand_made_gap("Input.Keys", "input", "bare")), true, "0 of 0",
     "nothing could be checked for this exercise", 0, true, true, nullptr},
};

// A class of submissions alike, each made where it stays: a line points at
// its submission's results, which a copy would leave behind.
static std::vector<Submission> class_of(const Gap &g, const std::vector<std::string> &names)
{
    std::vector<Submission> all;
    all.reserve(names.size());
    std::transform(names.begin(), names.end(), std::back_inserter(all),
                   [&](const std::string &name) { return checked(g.input, g.all_gaps, name); });
    return all;
}

// " (words)" after a score, or nothing.
static std::string aside(const Gap &g)
{
    return *g.words == '\0' ? "" : std::string(" (") + g.words + ")";
}

static RunFacts facts()
{
    RunFacts f;
    f.rubric = "the default rubric";
    return f;
}

static std::string text_of(const fs::path &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

static std::string written(const char *format, const std::vector<Submission> &submissions, const std::string &out)
{
    const fs::path path = fs::temp_directory_path() / ("excused-" + std::to_string(getpid()));
    const RunFacts run = facts();
    write_report_file(*report_named(format), {out, submissions, run, "", ""}, path);
    std::string text = text_of(path);
    fs::remove(path);
    return text;
}

static bool has(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

class Gaps : public ::testing::TestWithParam<Gap> {};

TEST_P(Gaps, EveryReportSaysWhatTheScoreIsOutOf)
{
    const Gap &g = GetParam();
    const auto one = class_of(g, {"a.cpp"});
    const auto two = class_of(g, {"a.cpp", "b.cpp"});

    const auto lines = written("lines", one, "/out");
    EXPECT_EQ(has(lines, note), g.gap_line) << lines;
    EXPECT_TRUE(has(lines, "Score: " + std::string(g.score))) << lines;
    EXPECT_EQ(has(lines, "input not counted"), g.excused && !g.all_gaps) << lines;
    if (g.all_gaps) {
        EXPECT_TRUE(has(lines, "Score: 0 of 0 (nothing could be checked for this exercise)\n")) << lines;
    }
    const auto class_lines = written("lines", two, "/out");
    EXPECT_TRUE(has(class_lines, "class/b.cpp: ") &&
                has(class_lines, "; score " + std::string(g.score) + aside(g) + "\n"))
        << class_lines;
    EXPECT_EQ(has(class_lines, "; not checked: "), !g.gap_line) << "the exercise's gaps are the score's to tell";

    const auto vpl = written("vpl", one, "/out");
    EXPECT_TRUE(has(vpl, "Comment :=>>-exercicio1: " + std::string(g.score) + " points, by the default rubric" +
                             aside(g) + "\n"))
        << vpl;
    EXPECT_EQ(has(vpl, "Comment :=>>-input: not counted\n"), g.excused) << vpl;
    EXPECT_EQ(has(vpl, note), g.gap_line) << vpl;
    if (g.vpl_grade != nullptr) {
        EXPECT_TRUE(has(vpl, "Grade :=>> " + std::string(g.vpl_grade) + "\n")) << vpl;
    } else {
        EXPECT_FALSE(has(vpl, "Grade :=>>")) << "no grade the student did nothing to earn: " << vpl;
    }

    // Gradescope's total is the sum of its tests' most.
    const auto gradescope = nlohmann::json::parse(written("gradescope", one, "/out"));
    double most = 0;
    for (const auto &test : gradescope["tests"]) {
        most += test["max_score"].get<double>();
        if (test["name"] != "input")
            continue;
        EXPECT_DOUBLE_EQ(test["max_score"].get<double>(), g.excused ? 0 : 0.5);
        EXPECT_EQ(test.contains("status"), !g.excused) << test.dump();
        EXPECT_EQ(has(test["output"].get<std::string>(), "it costs no points"), g.gap_line) << test.dump();
    }
    EXPECT_DOUBLE_EQ(most, g.max_score);
    // Its score is held against the assignment's whole, as VPL's grade.
    if (g.vpl_grade != nullptr) {
        EXPECT_DOUBLE_EQ(gradescope["score"].get<double>(), std::stod(g.vpl_grade)) << gradescope.dump();
    }
    EXPECT_TRUE(has(gradescope["output"].get<std::string>(), " points, by the default rubric" + aside(g)))
        << gradescope["output"];

    const auto results = nlohmann::json::parse(written("json", one, "/out"))["submissions"][0];
    EXPECT_DOUBLE_EQ(results["max_score"].get<double>(), g.max_score);
    const auto &points = results["points"];
    const auto its =
        std::find_if(points.begin(), points.end(), [](const auto &p) { return p["behaviour"] == "input"; });
    ASSERT_NE(its, points.end());
    EXPECT_EQ((*its)["excused"], g.excused);
    EXPECT_DOUBLE_EQ((*its)["max_points"].get<double>(), 0.5);
    const auto &behaviours = results["behaviours"];
    EXPECT_EQ(std::any_of(behaviours.begin(), behaviours.end(),
                          [](const auto &b) { return b["behaviour"] == "input" && b["exercise_gap"] == true; }),
              g.gap_line);

    const auto junit = written("junit", one, "/out");
    EXPECT_EQ(has(junit, "costs no points)\"/>"), g.gap_line) << junit;
    EXPECT_TRUE(has(junit, "<property name=\"max_score\" value=\"" + points_text(g.max_score) + "\"/>")) << junit;

    const auto page = written("html", two, "/out");
    EXPECT_EQ(has(page, "<small>not counted</small>"), g.excused) << page;
    EXPECT_EQ(has(page, "title=\"" + std::string(g.words) + "\">"), g.excused) << page;
}

// Each submission's own page, and the same run merged: the flags and the
// score come back as they were written.
TEST_P(Gaps, SurviveTheMerge)
{
    const Gap &g = GetParam();
    const fs::path top = fs::temp_directory_path() / ("excused-merge-" + std::to_string(getpid()) + "-" + g.name);
    const std::string run = top / "run";
    const auto two = class_of(g, {"a.cpp", "b.cpp"});
    for (const auto &s : two)
        fs::create_directories(s.dir(run));
    write_output_folder({run, two, facts(), "", ""});
    const auto page = text_of(two[0].dir(run) + "/index.html");
    EXPECT_TRUE(has(page, "Score: <strong>" + std::string(g.score) + "</strong>, by the default rubric" + aside(g)))
        << page;
    EXPECT_EQ(has(page, note), g.gap_line);

    RunFacts merged_facts;
    const auto merged = merge_runs({run}, top / "class", merged_facts);
    write_merged(top / "class", merged, merged_facts);
    ASSERT_EQ(merged.size(), 2U);
    const Submission &s = merged[0];
    EXPECT_DOUBLE_EQ(s.grades.max_score, g.max_score);
    ASSERT_EQ(s.grades.behaviours.size(), two[0].grades.behaviours.size());
    for (size_t i = 0; i < s.grades.behaviours.size(); ++i)
        EXPECT_EQ(s.grades.behaviours[i].excused, two[0].grades.behaviours[i].excused)
            << s.grades.behaviours[i].behaviour;
    ASSERT_EQ(s.lines.size(), two[0].lines.size());
    for (size_t i = 0; i < s.lines.size(); ++i) {
        EXPECT_EQ(s.lines[i].exercise_gap, two[0].lines[i].exercise_gap) << s.lines[i].title();
        ASSERT_EQ(s.lines[i].not_passed.size(), two[0].lines[i].not_passed.size());
        for (size_t j = 0; j < s.lines[i].not_passed.size(); ++j)
            EXPECT_EQ(s.lines[i].not_passed[j]->exercise_gap, two[0].lines[i].not_passed[j]->exercise_gap)
                << s.lines[i].not_passed[j]->check;
    }
    EXPECT_EQ(text_of(top / "class/results.json"), text_of(top / "run/results.json"));
    for (const char *file : {"junit.xml", "index.html"})
        EXPECT_EQ(text_of(top / "class" / file), text_of(top / "run" / file)) << file;
    fs::remove_all(top);
}

INSTANTIATE_TEST_SUITE_P(Reports, Gaps, ::testing::ValuesIn(gaps),
                         [](const auto &info) { return std::string(info.param.name); });
