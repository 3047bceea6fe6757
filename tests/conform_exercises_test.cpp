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
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <tuple>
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

// An exercise's run: its reference and its faulty copies, checked against
// it, each exercise once. The folder is all a new exercise takes.
static std::string output_of(const std::string &exercise)
{
    return EXERCISES_OUTPUT_DIR "/" + exercise;
}

static const ClassRun &exercise_run(const std::string &exercise)
{
    static std::map<std::string, ClassRun> runs;
    if (runs.count(exercise) == 0) {
        const std::string folder = EXERCISES_DIR "/" + exercise;
        std::vector<std::string> args = {"--reference", folder + "/reference.cpp",
                                         "--source",    folder + "/reference.cpp",
                                         "--source",    folder + "/copies"};
        if (std::filesystem::exists(folder + "/correct"))
            args.insert(args.end(), {"--source", folder + "/correct"});
        runs[exercise] = run_conform(output_of(exercise), args);
    }
    return runs.at(exercise);
}

// What a copy of an exercise fails, on every line of those
// behaviours (or on one desktop's, "image (bare)"), and a word of each reason; every other behaviour passes on
// every line, but those that can only be judged on what failed. Its first
// cause is in the exercise's own advice, where its notes give some.
struct Copy {
    const char *exercise;
    const char *name;
    std::map<std::string, const char *> fails; // behaviour: words of its reason
    std::set<std::string> unjudged = {};
    const char *fault = "";  // of the first cause
    const char *change = ""; // and what its page says to write there

    friend void PrintTo(const Copy &c, std::ostream *os) { *os << c.exercise << "/" << c.name; }
};

static const Copy copies[] = {
    {"exercicio2", "reference.cpp", {}},
    {"exercicio2",
     "wrong_title.cpp",
     {{"window", "the exercise asks for \"GLUT: Exercicio 2\""}},
     {},
     "title",
     "Change wrong_title.cpp:45 to: <code>glutCreateWindow(&quot;GLUT: Exercicio 2&quot;);</code>"},
    {"exercicio2", "ends_on_x.cpp", {{"input", "the reference ends on q; yours goes on"}}},
    {"exercicio2",
     "no_depth_buffer.cpp",
     {{"calls", "the window has a depth buffer (GLUT_DEPTH) in the reference, not in yours (freeglut asked GLX "
                "for no GLX_DEPTH_SIZE)"}},
     {},
     "display_mode",
     "Change no_depth_buffer.cpp:42 to: <code>glutInitDisplayMode(GLUT_SINGLE | GLUT_RGB | GLUT_DEPTH);</code>"},
    // Where the reference's position wins over -geometry, -geometry places
    // a window that asks for none.
    {"exercicio2",
     "no_position.cpp",
     {{"window", "the window asks for no position; the reference asks for (100, 50) (glutInitWindowPosition)"},
      {"command line", "not where the reference's own position puts it over -geometry, (100, 50)"}},
     {},
     "position",
     "Add after no_position.cpp:43: <code>glutInitWindowPosition(100, 50);</code>"},
    // The load's checks need its frames as the reference's.
    {"exercicio2",
     "wrong_ortho.cpp",
     {{"image", "differ from the reference's picture"},
      {"geometry", "covered otherwise than in the reference's picture, colours apart"},
      {"calls", "the view is another (glOrtho(0, 20, 0, 20, -1, 1))"}},
     {"load"},
     "view"},
    // A colour at each corner, and glFlush required by the notes.
    {"exercicio4", "reference.cpp", {}},
    {"exercicio4",
     "finish_not_flush.cpp",
     {{"calls", "the teacher's rule: the program must call glFlush, and it never does"}},
     {},
     "required_call"},
    {"exercicio4",
     "flat_shading.cpp",
     {{"image", "differ from the reference's picture"}, {"calls", "pixels of the square are another colour"}},
     {},
     "frame"},
    {"exercicio4",
     "wrong_corner_colour.cpp",
     {{"image", "differ from the reference's picture"}, {"calls", "pixels of the square are another colour"}},
     {},
     "frame"},
    // The aspect kept on a resize.
    {"exercicio5", "reference.cpp", {}},
    {"exercicio5",
     "aspect_not_kept.cpp",
     {{"image", "differ from the reference's picture"},
      {"geometry", "covered otherwise than in the reference's picture, colours apart"},
      {"calls", "the view is another (glOrtho(-1, 1, -1, 1, -1, 1)) (after the resize to 800 x 400)"}},
     {"load"},
     "view"},
    {"exercicio5",
     "yellow_square.cpp",
     {{"image", "differ from the reference's picture"},
      {"calls", "another colour: yellow (glColor3f(1, 1, 0)) where the exercise's are white"}},
     {},
     "frame"},
    // Double-buffered, and drawn anew on a click.
    {"exercicio3", "reference.cpp", {}},
    {"exercicio3",
     "ignores_clicks.cpp",
     {{"input", "after the input (keys, clicks, the wheel and the pointer's motion), "}}},
    {"exercicio3",
     "single_buffered.cpp",
     {{"calls", "the window is double-buffered (GLUT_DOUBLE) in the reference, not in yours"}},
     {},
     "display_mode",
     "Change single_buffered.cpp:36 to: <code>glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB);</code>"},
    // Seen before any redisplay of the checker's: one that the click never
    // asks for is not drawn.
    {"exercicio3",
     "no_redisplay.cpp",
     {{"input", "after the input (keys, clicks, the wheel and the pointer's motion), "}}},
    // The notes' own steps: colour keys, and two keys that end it.
    {"exercicio6", "reference.cpp", {}},
    {"exercicio6", "r_makes_green.cpp", {{"input", "after step 1 of 5 (the key r), "}}},
    {"exercicio6", "no_redisplay.cpp", {{"input", "after step 1 of 5 (the key r), "}}},
    {"exercicio6", "q_does_not_quit.cpp", {{"input", "the reference ends on q; yours goes on"}}},
    // Exercise 1's title never makes Exercise 1 the contract.
    {"exercicio6",
     "exercise_1_title.cpp",
     {{"window", R"(is "GLUT: Exercicio 1"; the exercise asks for "GLUT: Exercicio 6")"}},
     {},
     "title",
     "Change exercise_1_title.cpp:51 to: <code>glutCreateWindow(&quot;GLUT: Exercicio 6&quot;);</code>"},
    // A point per left click, where it lands, in a window first wide and
    // then square.
    {"exercicio7", "reference.cpp", {}},
    {"exercicio7", "no_y_flip.cpp", {{"input", "after step 1 of 7 (a left click at (25%, 20%) of the window), "}}},
    {"exercicio7",
     "keeps_last_point.cpp",
     {{"input", "after step 2 of 7 (a left click at (75%, 60%) of the window), "}}},
    {"exercicio7", "any_button.cpp", {{"input", "after step 3 of 7 (a right click at (50%, 50%) of the window), "}}},
    {"exercicio7", "pixels_not_fractions.cpp", {{"input", "after step 5 of 7 (a resize to 400 x 400), "}}},
    // A square turned by a timer, on the checks' clock: compared at each
    // moment of its own time, and at rest between its ticks.
    {"exercicio8", "reference.cpp", {}},
    {"exercicio8",
     "red_square.cpp",
     {{"image", "differ from the reference's picture"},
      {"calls", "another colour: red (glColor3f(1, 0, 0)) where the exercise's are white"}},
     {},
     "frame"},
    {"exercicio8", "too_fast.cpp", {{"image (bare)", "at 0.1 s of its own time, "}}, {}, "motion"},
    {"exercicio8",
     "never_starts.cpp",
     {{"image (bare)", "it stands still: at 0.1 s of its own time it shows what it showed at 0 s"}},
     {},
     "motion"},
    {"exercicio8",
     "wrong_title.cpp",
     {{"window", "the exercise asks for \"GLUT: Exercicio 8\""}},
     {},
     "title",
     "Change wrong_title.cpp:39 to: <code>glutCreateWindow(&quot;GLUT: Exercicio 8&quot;);</code>"},
    // One that spins beside its timer.
    {"exercicio8", "spins_in_idle.cpp", {{"load", "it spins: an idle function (glutIdleFunc)"}}, {}, "spins"},
    // A square slid by an idle function that reads the time.
    {"exercicio9", "reference.cpp", {}},
    {"exercicio9",
     "blue_square.cpp",
     {{"image", "differ from the reference's picture"},
      {"calls", "another colour: blue (glColor3f(0, 0, 1)) where the exercise's are white"}},
     {},
     "frame"},
    {"exercicio9", "too_slow.cpp", {{"image (bare)", "at 0.1 s of its own time, "}}, {}, "motion"},
    {"exercicio9",
     "never_starts.cpp",
     {{"image (bare)", "it stands still: at 0.1 s of its own time it shows what it showed at 0 s"}},
     {},
     "motion"},
    {"exercicio9",
     "counts_frames.cpp",
     {{"image (bare)", "with its clock standing still at 0 s, it moved again: it counts frames"}},
     {},
     "motion"},
    {"exercicio9",
     "wrong_title.cpp",
     {{"window", "the exercise asks for \"GLUT: Exercicio 9\""}},
     {},
     "title",
     "Change wrong_title.cpp:40 to: <code>glutCreateWindow(&quot;GLUT: Exercicio 9&quot;);</code>"},
};

class OtherExercises : public ::testing::TestWithParam<Copy> {};

TEST_P(OtherExercises, FailsExactlyItsOwnBehaviours)
{
    const Copy &copy = GetParam();
    const ClassRun &run = exercise_run(copy.exercise);
    const auto *s = submission_in(run.results, copy.name);
    ASSERT_NE(s, nullptr) << run.output;
    for (const auto &[where, line] : lines_of(*s)) {
        const auto &[status, reason] = line;
        // A behaviour on every desktop, or on one: "image (bare)".
        auto fails = copy.fails.find(where.first + " (" + where.second + ")");
        if (fails == copy.fails.end())
            fails = copy.fails.find(where.first);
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
    std::ifstream in(output_of(copy.exercise) + "/" + copy.name + "/index.html");
    const std::string page{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(page.find(copy.change), std::string::npos) << copy.change << "\n" << page;
    // Under its name, from its notes; by its rubric where they give one.
    const std::string exercise = copy.exercise;
    const std::string number = exercise.substr(exercise.size() - 1);
    EXPECT_NE(page.find("Exercise " + number + " conformance"), std::string::npos) << page;
    if (exercise == "exercicio2") {
        EXPECT_NE(page.find("by exercicio2/notes.json"), std::string::npos) << page;
    }
}

INSTANTIATE_TEST_SUITE_P(Copies, OtherExercises, ::testing::ValuesIn(copies), [](const auto &info) {
    const std::string name = info.param.name;
    return std::string(info.param.exercise) + "_" + name.substr(0, name.find('.'));
});

// Each exercise's copies written otherwise than its reference, correct
// each (exercises/NAME/correct/): every line passes, nothing to mend.
struct Correct {
    std::string exercise, name;
    friend void PrintTo(const Correct &c, std::ostream *os) { *os << c.exercise << "/" << c.name; }
};

static std::vector<Correct> correct_copies()
{
    std::vector<Correct> all;
    for (const auto &exercise : std::filesystem::directory_iterator(EXERCISES_DIR)) {
        const auto folder = exercise.path() / "correct";
        // (Exercise 1's are the class's, judged without a reference.)
        if (!std::filesystem::exists(exercise.path() / "reference.cpp") || !std::filesystem::exists(folder))
            continue;
        const std::string name = exercise.path().filename().string();
        const std::filesystem::directory_iterator listed(folder);
        std::transform(begin(listed), end(listed), std::back_inserter(all),
                       [&](const std::filesystem::directory_entry &copy) {
                           return Correct{name, copy.path().filename().string()};
                       });
    }
    std::sort(all.begin(), all.end(), [](const Correct &a, const Correct &b) {
        return std::tie(a.exercise, a.name) < std::tie(b.exercise, b.name);
    });
    return all;
}

class WrittenOtherwise : public ::testing::TestWithParam<Correct> {};

TEST_P(WrittenOtherwise, PassesWhole)
{
    const Correct &c = GetParam();
    const ClassRun &run = exercise_run(c.exercise);
    const auto *s = submission_in(run.results, c.name);
    ASSERT_NE(s, nullptr) << run.output;
    for (const auto &[where, line] : lines_of(*s))
        EXPECT_EQ(line.first, "PASS") << where.first << " (" << where.second << "): " << line.second;
    EXPECT_TRUE(s->at("causes").empty()) << s->at("causes");
}

INSTANTIATE_TEST_SUITE_P(Copies, WrittenOtherwise, ::testing::ValuesIn(correct_copies()), [](const auto &info) {
    std::string name = info.param.exercise + "_" + info.param.name;
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
});

TEST(SecondExerciseRun, RecordsTheReferenceWhereThePageShowsIt)
{
    const ClassRun &run = exercise_run("exercicio2");
    ASSERT_TRUE(run.status) << "still running after 25 minutes";
    EXPECT_TRUE(run.status->exited_with(1)) << run.status->describe() << "\n" << run.output;
    EXPECT_NE(run.output.find("Recording the reference"), std::string::npos) << run.output;
    for (const char *file : {"title.txt", "calls.txt", "exercise_1.txt", "ends_on.txt", "tolerance.txt",
                             "Bare-first.png", "Openbox-Maximize.png", "Weston-Resize-3.png"}) {
        std::ifstream in(output_of("exercicio2") + "/reference/" + file);
        EXPECT_TRUE(in) << "no " << file << " in the reference's record";
    }
}

// The notes' steps, each recorded in two runs that agreed, and each key
// that ends it, in runs of its own; none of the checks' own list.
TEST(InputExerciseRun, RecordsEachStepAndEndingKey)
{
    const ClassRun &run = exercise_run("exercicio6");
    ASSERT_TRUE(run.status) << "still running after 25 minutes";
    const std::string record = output_of("exercicio6") + "/reference/";
    for (const char *file : {"input.json", "Step-1.png", "Step-5.png", "ends-q.txt", "ends-Escape.txt"})
        EXPECT_TRUE(std::filesystem::exists(record + file)) << "no " << file << " in the reference's record";
    for (const char *file : {"Step-1-left_out.txt", "ends_on.txt", "Input-after.png"})
        EXPECT_FALSE(std::filesystem::exists(record + file)) << file << " in the reference's record";
    std::ifstream ends(record + "ends-q.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(ends), {}), "0");
}

// An animation's record: each moment's picture on the driven clock, and the
// trace marked at each; a faulty copy's page shows each moment in a row,
// its picture beside the reference's.
TEST(AnimationRun, RecordsEachMomentAndShowsThemSideBySide)
{
    ASSERT_TRUE(exercise_run("exercicio8").status && exercise_run("exercicio9").status)
        << "still running after 25 minutes";
    const std::string record = output_of("exercicio8") + "/reference/";
    for (const char *file : {"Moment-0.png", "Moment-100.png", "Moment-2000.png", "moment_calls.txt"})
        EXPECT_TRUE(std::filesystem::exists(record + file)) << "no " << file << " in the reference's record";
    const auto text = [](const std::string &path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(text(record + "clock.txt"), "1");
    EXPECT_EQ(text(record + "idle.txt"), "0");
    EXPECT_EQ(text(output_of("exercicio9") + "/reference/idle.txt"), "1");
    const std::string page = text(output_of("exercicio8") + "/too_fast.cpp/index.html");
    size_t at = page.find("What the failing checks saw");
    ASSERT_NE(at, std::string::npos) << page;
    for (const char *moment : {"0.1", "0.5", "1", "2"})
        for (const char *whose : {"yours", "the reference's"}) {
            const std::string caption = std::string("At ") + moment + " s, " + whose + ": ";
            at = page.find(caption, at);
            EXPECT_NE(at, std::string::npos) << caption << " not in its order\n" << page;
        }
    EXPECT_NE(page.find("<div class=\"moment\">"), std::string::npos) << page;
}

// Exercise 1 given main.cpp as its reference: the same line, status and
// reason, for every submission as in the class's run without one.
TEST(FirstExercise, IsJudgedLineForLineAsWithoutAReference)
{
    // One of each part of the record: none failed, the view, the frame
    // never flushed, the window's size and its display mode. (The title and
    // the input are the other exercises' copies'.)
    const std::set<std::string> some = {"main.cpp", "ortho_of_one.cpp", "no_flush", "window_500_by_501",
                                        "double_buffered"};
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
