// From failed checks to causes, on hand-made results: each fault told once
// with its line, a symptom told as the fault that explains it, and never the
// advice of a fault the program does not have.

#include "causes.hpp"
#include "exercise.hpp"
#include "rubric.hpp"
#include "summary.hpp"

#include "hand_made_results.hpp"

#include "contract.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

using namespace conform;
using harness::Fault;

static CheckResult failing(const char *behaviour, const char *desktop, const char *reason,
                           std::vector<harness::Finding> findings)
{
    auto r = hand_made_result("A.Check", behaviour, desktop, Status::Fail, reason);
    r.findings = std::move(findings);
    return r;
}

static harness::Finding found(Fault fault, const std::string &where = "", bool after = false)
{
    return {harness::name_of(fault), where, after};
}

// The students' files that the causes read their lines from, gone at exit.
struct MadeFiles {
    std::vector<std::filesystem::path> paths;
    ~MadeFiles()
    {
        for (const auto &path : paths)
            std::filesystem::remove(path);
    }
};

// A source of the student's, built from its copy at /build/main.cpp.
static Submission built_from(const std::string &source_text, std::vector<CheckResult> results)
{
    static MadeFiles made;
    Submission s;
    s.given = "class/João Vitor - exercício 1.cpp";
    s.from_source = true;
    s.path = std::filesystem::temp_directory_path() /
             ("causes-" + std::to_string(getpid()) + "-" + std::to_string(made.paths.size() + 1) + ".cpp");
    made.paths.emplace_back(s.path);
    std::ofstream(s.path) << source_text;
    s.build.source = "/build/main.cpp";
    s.results = std::move(results);
    summarize(s);
    s.grades = grade(s, default_rubric());
    return s;
}

static const char *const white = "the window stayed white: nothing reached the screen";
static const std::string own_file = "João Vitor - exercício 1.cpp";

struct Diagnosis {
    const char *name;
    std::vector<CheckResult> results;
    const char *fault;  // of the first cause
    const char *where;  // of the first cause, in the student's file
    size_t causes;      // how many
    size_t first_lines; // of the lines, the first cause's
};

static void PrintTo(const Diagnosis &d, std::ostream *os)
{
    *os << d.name;
}

static const Diagnosis diagnoses[] = {
    {"NoFlush",
     {failing("image", "bare", white, {found(Fault::NothingShown)}),
      failing("image", "openbox", white, {found(Fault::NothingShown)}),
      failing("geometry", "bare", "nothing is lit where 3 points belong", {found(Fault::PointsAstray)}),
      failing("calls", "bare", "glFlush is missing", {found(Fault::NoFlush, "/build/main.cpp:27", true)})},
     "no_flush",
     "after João Vitor - exercício 1.cpp:27",
     1,
     4},
    // Flushed, but to a back buffer: told to ask for a single buffer, never
    // to add the glFlush it has.
    {"DoubleBufferedWithoutSwap",
     {failing("image", "bare", white, {found(Fault::NothingShown)}),
      failing("calls", "bare", "the window is double-buffered", {found(Fault::DoubleBuffered)})},
     "double_buffered",
     "João Vitor - exercício 1.cpp:4",
     1,
     2},
    {"DoubleBufferedWithSwap",
     {failing("calls", "bare", "glFlush is missing", {found(Fault::NoFlush, "/build/main.cpp:27", true)}),
      failing("calls", "openbox", "the window is double-buffered", {found(Fault::DoubleBuffered)})},
     "double_buffered",
     "João Vitor - exercício 1.cpp:4",
     1,
     2},
    // Two faults, the worse first; a line in a header is no line of theirs.
    {"TwoFaults",
     {failing("geometry", "bare", "lit elsewhere", {found(Fault::PointsAstray)}),
      failing("calls", "bare", "the projection differs",
              {found(Fault::View, "/usr/include/GL/glu.h:300"), found(Fault::PointColour, "/build/main.cpp:13")}),
      failing("window", "bare", "the title differs", {found(Fault::Title)})},
     "view",
     "João Vitor - exercício 1.cpp:6",
     3,
     2},
    // What no check could explain stands as its own reason, once for all
    // the desktops that saw it.
    {"Unexplained",
     {failing("image", "bare", white, {found(Fault::NothingShown)}),
      failing("memory", "bare", "64 KiB lost per frame", {}),
      failing("memory", "openbox", "64 KiB lost per frame", {})},
     "",
     "",
     2,
     1},
};

class Causes : public ::testing::TestWithParam<Diagnosis> {};

TEST_P(Causes, TellEachFaultOnceWithItsLine)
{
    const Diagnosis &d = GetParam();
    // Comments name the calls too; the line is the code's.
    const Submission s = built_from("#include <GL/glut.h>\n"
                                    "// glutInitDisplayMode(GLUT_RGBA | GLUT_SINGLE) is the exercise's\n"
                                    "int main() {\n"
                                    "    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE);\n"
                                    "    glutCreateWindow(\"GLUT: Exercício 1\");\n"
                                    "    gluOrtho2D(-1.0, 1.0, -1.0, 1.0);\n"
                                    "}\n",
                                    d.results);
    const auto causes = find_causes(s);
    std::filesystem::remove(s.path);
    ASSERT_EQ(causes.size(), d.causes);
    EXPECT_EQ(causes[0].fault, d.fault);
    EXPECT_EQ(shown_place(causes[0]), d.where);
    EXPECT_EQ(causes[0].lines.size(), d.first_lines);
    for (const auto &c : causes) {
        if (c.fault != "no_flush") {
            EXPECT_EQ(c.change.find("glFlush();"), std::string::npos) << c.fault << ": " << c.change;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Diagnoses, Causes, ::testing::ValuesIn(diagnoses),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Causes, CostWhatTheirBehavioursLose)
{
    const Submission s = built_from("", {failing("image", "bare", white, {found(Fault::NothingShown)}),
                                         failing("calls", "bare", "glFlush is missing", {found(Fault::NoFlush)})});
    const auto causes = find_causes(s);
    ASSERT_EQ(causes.size(), 1U);
    EXPECT_EQ(causes[0].behaviours, (std::vector<std::string>{"image", "calls"}));
    EXPECT_EQ(causes[0].points, 3); // image 2, calls 1, by the default rubric
    EXPECT_EQ(cost_words(causes[0]), "It costs: image, calls: 3 points (2 lines)");
    EXPECT_EQ(change_words(causes[0]), "Write: glFlush();"); // no source line: not where
}

// What a change does to its line: the code in its place, added before or
// after it, or the line taken out, as Exercise 1's advice says; each as
// a student can apply it to the line named.
struct Edited {
    const char *name;
    harness::Finding finding;
    const char *change;
};

static void PrintTo(const Edited &e, std::ostream *os)
{
    *os << e.name;
}

static const Edited edits[] = {
    {"TheTracesLineChanged", found(Fault::View, "/build/main.cpp:5"),
     "Change João Vitor - exercício 1.cpp:5 to: gluOrtho2D(-2.0, 2.0, -2.0, 2.0);"},
    // The trace names the projection's line; the identity goes before it,
    // and its matrix mode with it.
    {"AddedBeforeTheTracesLine", found(Fault::NoLoadIdentity, "/build/main.cpp:5"),
     "Add before João Vitor - exercício 1.cpp:5: glMatrixMode(GL_PROJECTION); glLoadIdentity();"},
    {"AddedAfterTheTracesLine", found(Fault::NoFlush, "/build/main.cpp:5", true),
     "Add after João Vitor - exercício 1.cpp:5: glFlush();"},
    // No trace: the first line of code that holds the advice's call.
    {"TheLineTakenOut", found(Fault::Position),
     "Remove João Vitor - exercício 1.cpp:4: glutInitWindowPosition(100, 100);"},
};

class Edits : public ::testing::TestWithParam<Edited> {};

TEST_P(Edits, SayWhatToDoWithTheLine)
{
    const Edited &e = GetParam();
    const Submission s = built_from("int main() {\n"
                                    "    // glutInitWindowPosition is the manager's\n"
                                    "    glutInitWindowSize(500, 500);\n"
                                    "    glutInitWindowPosition(100, 100);\r\n"
                                    "    gluOrtho2D(-1.0, 1.0, -1.0, 1.0);\n"
                                    "}\n",
                                    {failing("calls", "bare", "the reason", {e.finding})});
    const auto causes = find_causes(s);
    ASSERT_EQ(causes.size(), 1U);
    EXPECT_EQ(change_words(causes[0]), e.change);
}

INSTANTIATE_TEST_SUITE_P(Cases, Edits, ::testing::ValuesIn(edits),
                         [](const auto &info) { return std::string(info.param.name); });

// A line left unchecked for want of a behaviour that a fault fails is that
// fault's cost too; one left unchecked for another reason is not.
TEST(Causes, CountTheLinesLeftUncheckedForTheirWant)
{
    auto wants_window = hand_made_result("B.Check", "geometry", "bare", Status::NotChecked, "needs a window");
    wants_window.needs = "window";
    auto wants_nothing = hand_made_result("C.Check", "load", "bare", Status::NotChecked, "it never rests");
    const Submission s =
        built_from("", {failing("window", "bare", "the client area is 640 x 480", {found(Fault::WindowSize)}),
                        wants_window, wants_nothing});
    const auto causes = find_causes(s);
    ASSERT_EQ(causes.size(), 1U);
    EXPECT_EQ(causes[0].behaviours, (std::vector<std::string>{"window", "geometry"}));
    EXPECT_EQ(causes[0].points, 2.5); // window 1, geometry 1.5, by the default rubric
    EXPECT_EQ(causes[0].lines.size(), 2U);
}

// Another exercise's notes: its own words and code for a fault it advises
// on, and the check's reason, with no code, for one it does not.
TEST(Causes, SayTheExercisesOwnAdvice)
{
    std::string error;
    const auto exercise = parse_notes(R"({"advice": {"title": {
        "what": {"en": "the title is not \"GLUT: Exercicio 2\"", "pt_BR": "o título não é \"GLUT: Exercicio 2\""},
        "change": "glutCreateWindow(\"GLUT: Exercicio 2\");", "look_for": "glutCreateWindow"}}})",
                                      "exercicio2", "notes.json", error);
    ASSERT_TRUE(exercise) << error;
    const Submission s =
        built_from("int main() {\n    glutCreateWindow(\"Exercicio 2\");\n}\n",
                   {failing("window", "bare", "the title is \"Exercicio 2\"", {found(Fault::Title)}),
                    failing("window", "openbox", "the title is \"Exercicio 2\"", {found(Fault::Title)}),
                    failing("calls", "bare", "gluOrtho2D(0, 10, 0, 10) is missing", {})});
    const auto causes = find_causes(s, *exercise);
    ASSERT_EQ(causes.size(), 2U);
    EXPECT_EQ(causes[0].what, "the title is not \"GLUT: Exercicio 2\"");
    EXPECT_EQ(change_words(causes[0]),
              "Change João Vitor - exercício 1.cpp:2 to: glutCreateWindow(\"GLUT: Exercicio 2\");");
    EXPECT_EQ(causes[0].lines.size(), 2U); // one cause for both desktops
    EXPECT_EQ(causes[1].what, "gluOrtho2D(0, 10, 0, 10) is missing");
    EXPECT_EQ(causes[1].change, "");
    // Without advice for it, the fault is told in the check's words.
    const auto unadvised = find_causes(s, Exercise{});
    ASSERT_EQ(unadvised.size(), 2U);
    EXPECT_EQ(unadvised[0].what, "the title is \"Exercicio 2\"");
    EXPECT_EQ(unadvised[0].change, "");
}

// Exercise 1's notes advise on every fault that its checks can tell a
// student to mend: all but what was only seen of one (a symptom) and a
// frame's difference that names its own call.
TEST(Notes, Exercise1sAdviseEveryFault)
{
    for (const auto &row : harness::fault_table) {
        const std::string fault = row.name;
        const bool advised = exercise_1().advice.count(fault) != 0;
        // (Nor what only another exercise's reference or notes can ask for: its
        // display mode, its required calls, an animation.)
        const bool only_of_others =
            fault == "display_mode" || fault == "required_call" || fault == "motion" || fault == "spins";
        EXPECT_EQ(advised, fault != "frame" && fault != "nothing_shown" && fault != "points_astray" &&
                               fault != "picture_differs" && !only_of_others)
            << fault;
        if (advised) {
            EXPECT_FALSE(exercise_1().advice.at(fault).what.at("en").empty()) << fault;
            EXPECT_FALSE(exercise_1().advice.at(fault).what.at("pt_BR").empty()) << fault;
        }
    }
}

// Notes that will not do are refused with what is wrong in them.
struct BadNotes {
    const char *name;
    const char *text;
    const char *message;

    friend void PrintTo(const BadNotes &b, std::ostream *os) { *os << b.name; }
};

static const BadNotes bad_notes[] = {
    {"NotJson", "{", "notes.json is not valid JSON"},
    {"NotAnObject", "[1]", "notes.json: they are not a JSON object"},
    {"UnknownKey", R"({"tolerence": 2})", "\"tolerence\" is nothing the notes hold"},
    {"ToleranceAbove255", R"({"tolerance": 256})", "the tolerance is a whole number from 0 to 255"},
    {"NameAsText", R"({"name": "Exercise 2"})", "name gives words by language"},
    {"UnknownFault", R"({"advice": {"colour": {"what": {"en": "x"}}}})", "\"colour\" is no fault the checks find"},
    {"AdviceWithoutWhat", R"({"advice": {"title": {"change": "x"}}})", "advice.title gives no \"what\""},
    {"AdviceAfterAsText", R"({"advice": {"title": {"what": {"en": "x"}, "after": "yes"}}})",
     "advice.title.after is true or false"},
    {"AdviceBeforeAndAfter", R"({"advice": {"title": {"what": {"en": "x"}, "before": true, "after": true}}})",
     "advice.title says only one of before, after and remove"},
    // A name of a call, never words a shell or a path could read more into.
    {"RequireOfWords", R"({"require": ["gluOrtho2D; rm -rf"]})", "require is a list of the names of calls"},
    {"RequireAsText", R"({"require": "gluOrtho2D"})", "require is a list of the names of calls"},
    {"RubricOfNoBehaviour", R"({"rubric": {"points": {"colours": 1}}})", "names \"colours\", which is no behaviour"},
    // The input: a key's X name is also a file name of the record.
    {"KeyOfAPath", R"({"input": {"steps": [{"key": "../r"}]}})", "step 1.key is a key's X name"},
    {"ClickOutsideTheWindow", R"({"input": {"steps": [{"key": "r"}, {"click": [0.5, 1]}]}})",
     "click is [x, y], fractions of the window from 0 up to 1"},
    {"StepOfTwoKinds", R"({"input": {"steps": [{"key": "r", "wheel": "up"}]}})",
     "step 1 is one of key, click, drag, wheel and resize"},
    {"ButtonOfAKey", R"({"input": {"steps": [{"key": "r", "button": "left"}]}})", "only a click or a drag"},
    {"UnknownButton", R"({"input": {"steps": [{"click": [0.1, 0.1], "button": "fourth"}]}})",
     R"(button is one of "left", "middle", "right")"},
    {"ResizeToNothing", R"({"input": {"steps": [{"resize": [0, 300]}]}})", "resize is [width, height]"},
    {"EndingKeyAsAStep", R"({"input": {"steps": [{"key": "q"}], "ending_keys": ["q"]}})",
     "the key q ends the program, and is tried on its own"},
    {"UnknownInputKey", R"({"input": {"keys": ["r"]}})", "input names \"keys\"; it holds steps and ending_keys"},
};

class Notes : public ::testing::TestWithParam<BadNotes> {};

TEST_P(Notes, RefuseWhatWillNotDo)
{
    std::string error;
    EXPECT_FALSE(parse_notes(GetParam().text, "x", "notes.json", error));
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Cases, Notes, ::testing::ValuesIn(bad_notes),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Notes, GiveTheExercisesNameRubricToleranceAndRequiredCalls)
{
    std::string error;
    const auto exercise = parse_notes(R"({"name": {"en": "Exercise 2", "pt_BR": "Exercício 2"}, "tolerance": 2,
                        "require": ["gluOrtho2D", "glFlush"], "rubric": {"points": {"window": 4, "image": 6}}})",
                                      "exercicio2", "exercises/exercicio2/notes.json", error);
    ASSERT_TRUE(exercise) << error;
    EXPECT_EQ(exercise->id, "exercicio2");
    EXPECT_EQ(in_reader_language(exercise->name), "Exercise 2");
    EXPECT_EQ(exercise->tolerance, 2);
    EXPECT_EQ(exercise->require, (std::vector<std::string>{"gluOrtho2D", "glFlush"}));
    ASSERT_TRUE(exercise->rubric);
    EXPECT_EQ(exercise->rubric->name, "exercises/exercicio2/notes.json");
    EXPECT_EQ(exercise->rubric->max_points(), 10);
}

// Each kind of step, as the notes give it and the record keeps it: what the
// recorder writes, the checks read back the same.
TEST(Notes, GiveTheExercisesInputAsTheRecordKeepsIt)
{
    std::string error;
    const auto exercise = parse_notes(R"({"input": {"steps": [
        {"key": "r"}, {"click": [0.25, 0.2], "button": "right", "compare": false},
        {"drag": [[0.1, 0.1], [0.9, 0.5]]}, {"wheel": "down"}, {"resize": [400, 300]}],
        "ending_keys": ["q", "Escape"]}})",
                                      "x", "notes.json", error);
    ASSERT_TRUE(exercise) << error;
    ASSERT_TRUE(exercise->input);
    const auto &steps = exercise->input->steps;
    ASSERT_EQ(steps.size(), 5U);
    EXPECT_EQ(steps[0].kind, harness::StepKind::Key);
    EXPECT_EQ(steps[1].button, 3U);
    EXPECT_FALSE(steps[1].compare);
    EXPECT_EQ(steps[2].to_x, 0.9);
    EXPECT_EQ(steps[3].button, 5U);
    EXPECT_EQ(steps[4].height, 300);
    EXPECT_EQ(exercise->input->ending_keys, (std::vector<std::string>{"q", "Escape"}));
    const auto again = harness::parse_input(harness::input_json(*exercise->input), error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(*again, *exercise->input);
    EXPECT_EQ(harness::describe(steps[1]), "a right click at (25%, 20%) of the window");
    EXPECT_EQ(harness::describe(steps[2]), "a left drag from (10%, 10%) to (90%, 50%) of the window");
}
