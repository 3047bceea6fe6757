// make conform on an exercise of a teacher's own, from its reference: the
// reference passes itself on every line, and each faulty copy of the
// exercise fails exactly its own behaviours, with a reason that names the
// difference. And Exercise 1, given its own program as the reference, is
// judged line for line as without one.

#include "child_process.hpp"
#include "class_run.hpp"
#include "contract.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace harness;

// The lines of a submission of a run: status and reason, by behaviour and
// desktop.
using Lines = std::map<std::pair<std::string, std::string>, std::pair<std::string, std::string>>;

static Lines lines_of(const nlohmann::json &submission)
{
    Lines lines;
    for (const auto &line : submission.at("behaviours"))
        lines[{line.at("behaviour"), line.at("desktop")}] = {line.at("status"), line.at("reason")};
    return lines;
}

// The second exercise: its reference and its faulty copies, in one run.
static const ClassRun &exercise_2_run()
{
    const std::string exercise = EXERCISES_DIR "/exercicio2";
    static const ClassRun run =
        run_conform(EXERCISES_OUTPUT_DIR, {"--reference", exercise + "/reference.cpp", "--source",
                                           exercise + "/reference.cpp", "--source", exercise + "/copies"});
    return run;
}

// What a copy of the second exercise fails, on every line of those
// behaviours, and a word of each reason; every other behaviour passes on
// every line, but those that can only be judged on what failed. Its first
// cause is in the exercise's own advice, where its notes give some.
struct Copy {
    const char *name;
    std::map<std::string, const char *> fails; // behaviour: words of its reason
    std::set<std::string> unjudged = {};
    const char *fault = "";  // of the first cause
    const char *change = ""; // and what its page says to write there

    friend void PrintTo(const Copy &c, std::ostream *os) { *os << c.name; }
};

static const Copy copies[] = {
    {"reference.cpp", {}},
    {"wrong_title.cpp",
     {{"window", "the exercise asks for \"GLUT: Exercicio 2\""}},
     {},
     "title",
     "Change wrong_title.cpp:45 to: <code>glutCreateWindow(&quot;GLUT: Exercicio 2&quot;);</code>"},
    {"ends_on_x.cpp", {{"input", "the reference ends on q; yours goes on"}}},
    // Where the reference's position wins over -geometry, -geometry places
    // a window that asks for none.
    {"no_position.cpp",
     {{"window", "the window asks for no position; the reference asks for (100, 50) (glutInitWindowPosition)"},
      {"command line", "not where the reference's own position puts it over -geometry, (100, 50)"}}},
    // The load's checks need its frames as the reference's.
    {"wrong_ortho.cpp",
     {{"image", "differ from the reference's picture"},
      {"geometry", "differ from the reference's picture"},
      {"calls", "glOrtho(0, 20, 0, 20, -1, 1) outside its display callback (wrong_ortho.cpp:30)"}},
     {"load"}},
};

class SecondExercise : public ::testing::TestWithParam<Copy> {};

TEST_P(SecondExercise, FailsExactlyItsOwnBehaviours)
{
    const Copy &copy = GetParam();
    const auto *s = submission_in(exercise_2_run().results, copy.name);
    ASSERT_NE(s, nullptr) << exercise_2_run().output;
    for (const auto &[where, line] : lines_of(*s)) {
        const auto &[status, reason] = line;
        const auto fails = copy.fails.find(where.first);
        if (copy.unjudged.count(where.first) != 0)
            EXPECT_EQ(status, "NOT CHECKED") << where.first << " (" << where.second << "): " << reason;
        else if (fails == copy.fails.end())
            EXPECT_EQ(status, "PASS") << where.first << " (" << where.second << "): " << reason;
        else {
            EXPECT_EQ(status, "FAIL") << where.first << " (" << where.second << ")";
            EXPECT_NE(reason.find(fails->second), std::string::npos) << reason;
        }
    }
    EXPECT_EQ(s->at("passed"), copy.fails.empty());
    // What a student reads first is the difference, or the exercise's own
    // advice: never Exercise 1's.
    const auto &causes = s->at("causes");
    ASSERT_EQ(causes.empty(), copy.fails.empty()) << causes;
    if (causes.empty())
        return;
    EXPECT_EQ(causes.at(0).at("fault"), copy.fault) << causes;
    for (const auto &cause : causes) {
        EXPECT_EQ(cause.dump().find("Exercicio 1"), std::string::npos) << cause;
        EXPECT_EQ(cause.dump().find("gluOrtho2D(-2"), std::string::npos) << cause;
    }
    std::ifstream in(std::string(EXERCISES_OUTPUT_DIR "/") + copy.name + "/index.html");
    const std::string page{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(page.find(copy.change), std::string::npos) << copy.change << "\n" << page;
    // By the exercise's rubric, from its notes, under its name.
    EXPECT_NE(page.find("by exercicio2/notes.json"), std::string::npos) << page;
    EXPECT_NE(page.find("Exercise 2 conformance"), std::string::npos) << page;
}

INSTANTIATE_TEST_SUITE_P(Copies, SecondExercise, ::testing::ValuesIn(copies), [](const auto &info) {
    std::string name = info.param.name;
    return name.substr(0, name.find('.'));
});

TEST(SecondExerciseRun, RecordsTheReferenceWhereThePageShowsIt)
{
    const ClassRun &run = exercise_2_run();
    ASSERT_TRUE(run.status) << "still running after 25 minutes";
    EXPECT_TRUE(run.status->exited_with(1)) << run.status->describe() << "\n" << run.output;
    EXPECT_NE(run.output.find("Recording the reference"), std::string::npos) << run.output;
    for (const char *file : {"title.txt", "frame.txt", "ends_on.txt", "tolerance.txt", "Bare-first.png",
                             "Openbox-Maximize.png", "Weston-Resize-3.png"}) {
        std::ifstream in(std::string(EXERCISES_OUTPUT_DIR "/reference/") + file);
        EXPECT_TRUE(in) << "no " << file << " in the reference's record";
    }
}

// Exercise 1 given main.cpp as its reference: the same line, status and
// reason, for every submission as in the class's run without one.
TEST(FirstExercise, IsJudgedLineForLineAsWithoutAReference)
{
    const std::set<std::string> some = {"main.cpp",       "ortho_of_one.cpp", "double_without_swap.cpp",
                                        "no_flush",       "quits_on_a_key",   "window_500_by_501",
                                        "accented_title", "double_buffered"};
    const ClassRun with = run_class(EXERCISES_OUTPUT_DIR "-1", 0, some, MAIN_SOURCE);
    ASSERT_TRUE(with.status && with.results.is_object()) << with.output;
    for (const auto &name : some) {
        const auto *referenced = submission_in(with.results, name);
        const auto *plain = submission(name);
        ASSERT_TRUE(referenced != nullptr && plain != nullptr) << name << "\n" << with.output;
        EXPECT_EQ(lines_of(*referenced), lines_of(*plain)) << name;
        EXPECT_EQ(referenced->at("causes"), plain->at("causes")) << name;
    }
}
