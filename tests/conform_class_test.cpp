// make conform on a whole class at once, as a teacher runs it: our file (in
// C++ and in C), copies of it with one fault each, and a file that does not
// compile. Each fault must be reported where it belongs and nowhere else,
// and every submission gets its row, its page and its results.

#include "child_process.hpp"
#include "class_run.hpp"
#include "contract.hpp"
#include "sandbox.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include <dirent.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace harness;

// What a copy's report must say: its score by class_rubric.json (window 2,
// image 3, calls 1, memory 1.5, output 0.5, ending 2; the rest 0), the
// behaviours that fail on every line, those that pass on every line, and
// words that the reasons of some must hold. Behaviours in neither may go
// either way.
struct Expected {
    const char *name;
    double score;
    std::set<std::string> fail;
    std::set<std::string> pass;
    std::map<std::string, std::vector<std::string>> reason_words = {};

    friend void PrintTo(const Expected &e, std::ostream *os) { *os << e.name; }
};

static const std::set<std::string> every_behaviour = [] {
    std::set<std::string> names;
    for (const auto &row : behaviour_table)
        names.insert(row.name);
    return names;
}();

static std::set<std::string> all_but(std::initializer_list<const char *> left_out)
{
    std::set<std::string> set = every_behaviour;
    for (const char *b : left_out)
        set.erase(b);
    return set;
}

static const Expected expected[] = {
    {"main.cpp", 10, {}, every_behaviour},
    {"main.c", 10, {}, every_behaviour},
    {"no_flush",
     6,
     {"image", "geometry", "calls"},
     {"window", "command line", "ending", "output", "faults", "input", "memory"},
     {{"calls", {"glFlush is missing"}}}},
    {"white_points_of_size_4",
     6,
     {"image", "geometry", "calls"},
     {"window", "command line", "ending", "output", "faults", "input", "memory"},
     {{"calls", {"white", "glPointSize(4)"}}, {"image", {"white", "4 x 4"}}, {"geometry", {"4 x 4"}}}},
    {"quits_on_a_key", 10, {"input"}, all_but({"input"})},
    {"window_500_by_501",
     8,
     {"window"},
     {"image", "calls", "command line", "ending", "output", "faults", "input", "memory"},
     {{"window", {"501"}}}},
    {"leaks_each_frame",
     8.5,
     {"memory"},
     {"window", "image", "geometry", "calls", "command line", "ending", "output", "faults", "input"},
     {{"memory", {"lost"}}}},
    // Lost in its first frame alone: memcheck sees the program to a plain
    // end, where no stale copy of the pointer is left on a live stack.
    {"leaks_once",
     8.5,
     {"memory"},
     {"window", "image", "geometry", "calls", "command line", "ending", "output", "faults", "input"},
     {{"memory", {"1048576 bytes in 1 block, definitely lost"}}}},
    {"reads_unwritten_memory",
     8.5,
     {"memory"},
     {"window", "image", "geometry", "calls", "command line", "ending", "output", "faults", "input"},
     {{"memory", {"memcheck reports: Conditional jump or move depends on uninitialised value(s)"}}}},
    // Its input is judged from outside, as a person sees it.
    {"never_rests", 10, {"load"}, all_but({"load"}), {{"load", {"never waits for events", "glutIdleFunc"}}}},
    {"prints_ready", 9.5, {"output"}, all_but({"output"}), {{"output", {R"("ready\n")"}}}},
    {"accented_title", 8, {"window"}, all_but({"window"}), {{"window", {"Exercício", "GLUT: Exercicio 1"}}}},
    {"double_buffered", 9, {"calls"}, all_but({"calls"}), {{"calls", {"GLUT_DOUBLE", "GLUT_SINGLE"}}}},
    {"double_without_swap.cpp",
     6,
     {"image", "geometry", "calls"},
     {"window", "command line", "ending", "output", "faults", "input", "memory"},
     {{"calls", {"GLUT_DOUBLE"}}}},
    {"ortho_of_one.cpp",
     9,
     {"geometry", "calls"},
     {"window", "image", "command line", "ending", "output", "faults", "input", "memory"},
     {{"calls", {"glOrtho(-1, 1, -1, 1, -1, 1)"}}}},
};

// Exercise 1 written as students write it, otherwise than main.cpp and
// correct: every line passes, and nothing is left to mend.
class CorrectlyWrittenOtherwise : public ::testing::TestWithParam<std::string> {};

TEST_P(CorrectlyWrittenOtherwise, PassesWhole)
{
    const std::string name = GetParam().substr(GetParam().rfind('/') + 1);
    const auto *s = submission(name);
    ASSERT_NE(s, nullptr) << "no results for " << name << "; the checker printed:\n" << class_run().output;
    for (const auto &line : s->at("behaviours"))
        EXPECT_EQ(line.at("status"), "PASS") << line.at("behaviour").get<std::string>() << " ("
                                             << line.at("desktop").get<std::string>() << "): " << line.at("reason");
    EXPECT_EQ(s->at("score"), 10);
    EXPECT_TRUE(s->at("causes").empty()) << s->at("causes");
}

INSTANTIATE_TEST_SUITE_P(Exercise1, CorrectlyWrittenOtherwise, ::testing::ValuesIn(correct_sources()),
                         [](const auto &info) {
                             std::string name = info.param.substr(info.param.rfind('/') + 1);
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

class ConformClass : public ::testing::TestWithParam<Expected> {};

TEST_P(ConformClass, ReportsEachFaultWhereItBelongs)
{
    const Expected &e = GetParam();
    const auto *s = submission(e.name);
    ASSERT_NE(s, nullptr) << "no results for " << e.name << "; the checker printed:\n" << class_run().output;
    std::set<std::string> seen;
    for (const auto &line : s->at("behaviours")) {
        const std::string behaviour = line.at("behaviour"), status = line.at("status");
        const std::string title = behaviour + " (" + line.at("desktop").get<std::string>() + ")";
        const std::string reason = line.at("reason");
        seen.insert(behaviour);
        if (e.pass.count(behaviour) != 0) {
            EXPECT_EQ(status, "PASS") << title << ": " << reason;
        }
        if (e.fail.count(behaviour) != 0) {
            EXPECT_EQ(status, "FAIL") << title << ": " << reason;
        }
        if (const auto words = e.reason_words.find(behaviour); words != e.reason_words.end()) {
            for (const auto &word : words->second) {
                EXPECT_NE(reason.find(word), std::string::npos) << title << ": \"" << word << "\" not in: " << reason;
            }
        }
    }
    EXPECT_EQ(seen, every_behaviour) << "a behaviour has no line";
    EXPECT_EQ(s->at("score"), e.score) << s->at("points");
    EXPECT_EQ(s->at("max_score"), 10);
    for (const auto &points : s->at("points")) {
        const std::string behaviour = points.at("behaviour");
        if (e.fail.count(behaviour) != 0) {
            EXPECT_EQ(points.at("points"), 0) << behaviour;
        }
        if (e.pass.count(behaviour) != 0) {
            EXPECT_EQ(points.at("points"), points.at("max_points")) << behaviour;
        }
    }
    std::ifstream page(std::string(CLASS_OUTPUT_DIR) + "/" + s->at("page").get<std::string>());
    EXPECT_TRUE(page) << "no page for " << e.name;
    // The check's name is in the details, not in what a student reads.
    for (const auto &line : s->at("behaviours"))
        for (const auto &check : line.at("not_passed")) {
            EXPECT_EQ(line.at("reason").get<std::string>().find(check.at("check").get<std::string>()),
                      std::string::npos)
                << line.at("reason");
        }
}

// What a student reads first: the first cause names the real fault, and,
// for a source, the line of their file it is on.
struct FirstCause {
    const char *name;
    const char *fault;
    const char *line_holding; // the text of the copy's line it names; none for a program
    bool after;
    friend void PrintTo(const FirstCause &c, std::ostream *os) { *os << c.name; }
};

static const FirstCause first_causes[] = {
    {"no_flush", "no_flush", nullptr, false}, // a program: no lines
    {"double_buffered", "double_buffered", nullptr, false},
    {"double_without_swap.cpp", "double_buffered", "glutInitDisplayMode(", false},
    {"ortho_of_one.cpp", "view", "gluOrtho2D(-1.0", false},
    {"white_points_of_size_4", "point_colour", nullptr, false},
    {"accented_title", "title", nullptr, false},
    {"window_500_by_501", "window_size", nullptr, false},
};

// "NAME:LINE" of the first line of the copy NAME that holds `text`.
static std::string place_of(const std::string &name, const std::string &text)
{
    std::ifstream in(std::string(COPIES_DIR) + "/" + name);
    int number = 0;
    for (std::string line; std::getline(in, line);)
        if (++number, line.find(text) != std::string::npos)
            return name + ":" + std::to_string(number);
    return "no line holds " + text;
}

class StudentsView : public ::testing::TestWithParam<FirstCause> {};

TEST_P(StudentsView, TheFirstCauseNamesTheFaultAndItsLine)
{
    const FirstCause &c = GetParam();
    const auto *s = submission(c.name);
    ASSERT_NE(s, nullptr) << class_run().output;
    const auto &causes = s->at("causes");
    ASSERT_FALSE(causes.empty()) << *s;
    EXPECT_EQ(causes[0].at("fault"), c.fault) << causes;
    EXPECT_EQ(causes[0].at("where"), c.line_holding != nullptr ? place_of(c.name, c.line_holding) : "") << causes;
    EXPECT_EQ(causes[0].at("after"), c.after) << causes;
    // A double-buffered window is never told to flush: it is told to be single.
    if (std::string(c.fault) == "double_buffered")
        for (const auto &cause : causes) {
            EXPECT_EQ(cause.at("change").get<std::string>().find("glFlush"), std::string::npos) << causes;
        }
}

INSTANTIATE_TEST_SUITE_P(Copies, StudentsView, ::testing::ValuesIn(first_causes), [](const auto &info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
});

INSTANTIATE_TEST_SUITE_P(Copies, ConformClass, ::testing::ValuesIn(expected), [](const auto &info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
});

TEST(ConformClassRun, GivesARowAPageAndResultsToEverySubmission)
{
    const ClassRun &run = class_run();
    ASSERT_TRUE(run.status) << "still running after 25 minutes";
    EXPECT_TRUE(run.status->exited_with(1)) << run.status->describe() << "\n" << run.output;
    ASSERT_TRUE(run.results.is_object()) << "no results.json";
    // (With Exercise 1 written otherwise, correct each.)
    const size_t correct = correct_sources().size(), all = std::size(expected) + 1 + correct;
    EXPECT_EQ(run.results.at("submissions").size(), all);

    const auto *broken = submission("does_not_compile.cpp");
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->at("passed"), false);
    EXPECT_EQ(broken->at("score"), 0);
    // The compiler's first error, at its line in the file, and where all its messages are.
    const std::string unusable = broken->value("unusable", "");
    EXPECT_NE(unusable.find("did not compile: " COPIES_DIR "/does_not_compile.cpp:"), std::string::npos) << unusable;
    EXPECT_NE(unusable.find("error: "), std::string::npos) << unusable;
    // Where its messages are is the terminal's to say: no student reads a server's path.
    EXPECT_EQ(unusable.find(CLASS_OUTPUT_DIR), std::string::npos) << unusable;
    EXPECT_NE(run.output.find("; the compiler's messages: " CLASS_OUTPUT_DIR "/does_not_compile.cpp/compile.log"),
              std::string::npos)
        << run.output;
    std::ifstream log(CLASS_OUTPUT_DIR "/does_not_compile.cpp/compile.log");
    const std::string messages((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(messages.find("error"), std::string::npos) << messages;

    std::ifstream class_page(CLASS_OUTPUT_DIR "/index.html");
    const std::string html((std::istreambuf_iterator<char>(class_page)), std::istreambuf_iterator<char>());
    for (const auto &s : run.results.at("submissions")) {
        const std::string page = s.at("page");
        EXPECT_NE(html.find("href=\"" + page + "\""), std::string::npos) << "no row links to " << page;
        std::ifstream file(std::string(CLASS_OUTPUT_DIR) + "/" + page);
        EXPECT_TRUE(file) << "no page " << page;
        // Beside its page, its own results.json, written once it was done:
        // the class's entry, alone.
        std::ifstream own(std::string(CLASS_OUTPUT_DIR) + "/" + s.at("name").get<std::string>() + "/results.json");
        const auto alone = nlohmann::json::parse(own, nullptr, false);
        ASSERT_TRUE(alone.is_object()) << "no results.json beside " << page;
        EXPECT_EQ(alone.at("submissions"), nlohmann::json::array({s})) << page;
        EXPECT_EQ(alone.at("sandbox"), run.results.at("sandbox"));
    }
    // One summary line in the terminal for each.
    // One summary line in the terminal for each, with the path as given;
    // what failed and what was not checked said apart.
    for (const std::string line : {"PASS  " MAIN_SOURCE ": ", "PASS  " COPIES_DIR "/main.c: ",
                                   "FAIL  " COPIES_DIR "/does_not_compile.cpp: did not compile",
                                   "FAIL  " COPIES_BIN_DIR "/no_flush: ", " 1 failed; failed: load; score 10 of 10\n",
                                   " 1 failed; failed: input; score 10 of 10\n",
                                   "FAIL  " COPIES_BIN_DIR "/window_500_by_501: ", "; score 8 of 10\n"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << " not in:\n" << run.output;
    const std::string summary =
        ">" + std::to_string(all) + " submissions, " + std::to_string(2 + correct) + " passing everything.";
    EXPECT_NE(html.find(summary), std::string::npos) << summary << "\n" << html;
    // How far the class has come, a line for each submission done (the
    // checker's output is a pipe here): all but the one that did not compile.
    // The time left is told from the pace since the first was done.
    const std::string checked = std::to_string(all - 1);
    const std::string first = "\n1 of " + checked + " checked (";
    std::string last = "\n";
    last.append(checked).append(" of ").append(checked).append(" checked\n");
    for (const std::string &line :
         {first, last, std::string("\n2 of ") + checked + " checked (", std::string(" checks done), about ")})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << " not in:\n" << run.output;

    // Our file's points, made visible once its first frame is there, at both
    // sizes, and named in its own colour: black, on black.
    std::ifstream ours(CLASS_OUTPUT_DIR "/main.cpp/index.html");
    const std::string our_page((std::istreambuf_iterator<char>(ours)), std::istreambuf_iterator<char>());
    for (const char *drawn : {"500x500: the whole window; green rings mark where the 3 points belong",
                              "Drawn: 3 black dots at (187, 187), (187, 312), "
                              "(312, 312)",
                              "Drawn: 3 black dots at (300, 150), (300, 250), (500, 250)"})
        EXPECT_NE(our_page.find(drawn), std::string::npos) << drawn << " not on our page";
}

// A busy machine makes the checker slower, never its verdicts other: beside
// three spinning processes for each core, the class gets what it gets on a
// quiet machine, line by line. Not the whole class, which would take long
// on two cores, but the three ways to a verdict: every wait met and
// memcheck's long run (ours), a build that fails, and waits that time out
// (a wrong projection); and ours written otherwise, its view set in a
// reshape callback.
TEST(ConformClassRun, GivesTheSameVerdictsOnABusyMachine)
{
    const ClassRun &quiet = class_run();
    ASSERT_TRUE(quiet.results.is_object()) << quiet.output;
    // The cores this process may use, as the checker counts them: under
    // taskset, three for each of those, not of the machine's.
    cpu_set_t set;
    CPU_ZERO(&set);
    const unsigned cores = sched_getaffinity(0, sizeof set, &set) == 0
                               ? static_cast<unsigned>(std::max(1, CPU_COUNT(&set)))
                               : std::max(1U, std::thread::hardware_concurrency());
    const std::set<std::string> sample = {"main.cpp", "does_not_compile.cpp", "ortho_of_one.cpp",
                                          "reshape_glortho.cpp"};
    const ClassRun busy = run_class(CLASS_OUTPUT_DIR "-under-load", 3 * cores, sample);
    ASSERT_TRUE(busy.status) << "still running after 25 minutes";
    ASSERT_TRUE(busy.results.is_object()) << busy.output;
    // Each behaviour on each desktop: its status, then its reason.
    using Verdicts = std::map<std::string, std::pair<std::string, std::string>>;
    const auto verdicts = [&sample](const nlohmann::json &results) {
        Verdicts all;
        for (const auto &s : results.at("submissions")) {
            const std::string name = s.at("name");
            if (sample.count(name) == 0)
                continue;
            all[name + ": score"] = {s.at("score").dump(), ""};
            for (const auto &line : s.value("behaviours", nlohmann::json::array()))
                all[name + ": " + line.at("behaviour").get<std::string>() + " (" +
                    line.at("desktop").get<std::string>() + ")"] = {line.at("status"), line.at("reason")};
        }
        return all;
    };
    const Verdicts on_quiet = verdicts(quiet.results), seen = verdicts(busy.results);
    for (const auto &[what, verdict] : on_quiet) {
        const auto found = seen.find(what);
        ASSERT_NE(found, seen.end()) << what << " has no line on the busy machine";
        EXPECT_EQ(found->second.first, verdict.first)
            << what << "\n  quiet: " << verdict.second << "\n  busy:  " << found->second.second;
    }
    EXPECT_EQ(seen.size(), on_quiet.size());
    EXPECT_EQ(busy.results.at("submissions").size(), sample.size());
    const auto ours = busy.output.find("PASS  " MAIN_SOURCE ": ");
    ASSERT_NE(ours, std::string::npos) << busy.output;
    EXPECT_NE(busy.output.substr(ours, busy.output.find('\n', ours) - ours).find("score 10 of 10"), std::string::npos)
        << busy.output;
}
