// The checker's logic on its own, on hand-made records and submissions:
// what a check's record and ending make of its result, what the listener
// writes for each way a check can fail, the lines and the grades.

#include "rubric.hpp"
#include "run/verdicts.hpp"
#include "submission.hpp"
#include "summary.hpp"

#include "hand_made_results.hpp"

#include "child_process.hpp"
#include "contract.hpp"
#include "printable.hpp"
#include "verdict_record.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

using namespace conform;
using harness::ExitStatus;
using harness::Verdict;
using harness::VerdictRecord;

// Feeds records, check results and submissions built in memory to the functions that turn them
// into results, lines, counts and grades, and compares the outcome with tables of expected values.
// record() supplies the same check, behaviour and desktop to the verdict tests, while
// checked_with() hands the summary and grade tests a submission already summarized. The listener
// tests go through a real child process instead: its path goes out in the environment, and the
// record is read back from that file. The last test reads the project's own rubric and pages from
// disk and holds them against the behaviour table.
static VerdictRecord record(Verdict verdict, const std::string &reason = "")
{
    VerdictRecord r;
    r.check = "Suite.Check";
    r.behaviour = "image";
    r.desktop = "openbox";
    r.verdict = verdict;
    r.reason = reason;
    // Running rows give no reason, so their details are empty here too; the details their results
    // must still have come from outside the record.
    r.details = reason;
    return r;
}

// The first field says whether a signal ended the check and the second holds the signal or the
// exit status: {true, 9} is told as "killed by signal 9", {false, 1} as "exit status 1".
static const ExitStatus exited{false, 0, false};
static const ExitStatus failed{false, 1, false};
static const ExitStatus killed{true, 9, false};

struct Ending {
    const char *name;
    std::optional<ExitStatus> status; // none: out of time
    std::optional<VerdictRecord> record;
    Status expected;
    const char *reason_starts; // the reason, or how it starts
    const char *behaviour;
    bool runs_again = false; // the machine's trouble: the program did nothing to end it so
};

static const Ending endings[] = {
    {"Passed", exited, record(Verdict::Passed), Status::Pass, "", "image"},
    {"Failed", failed, record(Verdict::Failed, "the window stayed white"), Status::Fail, "the window stayed white",
     "image"},
    {"NotChecked", exited, record(Verdict::NotChecked, "needs a window"), Status::NotChecked, "needs a window",
     "image"},
    {"CheckerError", failed,
     [] {
         auto r = record(Verdict::Failed, "the sandbox could not be made");
         r.checker_error = "bwrap: no namespaces";
         return r;
     }(),
     Status::CheckerError, "the checker could not run the program: bwrap: no namespaces", "image", true},
    // Killed with its program: the record it wrote at once still says what it judged.
    {"DiedAfterDeclaring", killed, record(Verdict::Running), Status::Crash,
     "the check itself ended, killed by signal 9", "image", true},
    {"KilledAfterItsVerdict", killed, record(Verdict::Failed, "white"), Status::Crash,
     "the check itself ended, killed by signal 9", "image", true},
    {"OutOfTime", std::nullopt, record(Verdict::Running), Status::Timeout, "the check did not finish within 180 s",
     "image"},
    {"DiedBeforeDeclaring", failed, std::nullopt, Status::CheckerError,
     "the check ended before it started the program: the check itself ended, exit status 1, and left no report", "",
     true},
};

// GoogleTest finds this by the argument's type and names the row in its messages; without it a
// struct is printed as raw bytes.
static void PrintTo(const Ending &e, std::ostream *os)
{
    *os << e.name;
}

class Endings : public ::testing::TestWithParam<Ending> {};

TEST_P(Endings, GiveTheResult)
{
    const Ending &e = GetParam();
    const CheckResult r = result_of("Suite.Check", e.status, e.record, "what the check printed");
    EXPECT_EQ(r.status, e.expected) << label(r.status);
    EXPECT_EQ(r.reason.rfind(e.reason_starts, 0), 0U) << r.reason;
    EXPECT_EQ(r.behaviour, e.behaviour);
    EXPECT_EQ(r.check, "Suite.Check");
    EXPECT_EQ(r.machine_trouble, e.runs_again);
    if (r.status != Status::Pass) {
        EXPECT_FALSE(r.details.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Verdicts, Endings, ::testing::ValuesIn(endings),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Verdicts, HeldBackCountsOnlyWhereItDidNotPass)
{
    auto passed = record(Verdict::Passed);
    // The flag is set in both records; it survives into the result of the failing one alone.
    passed.held_back = true;
    EXPECT_FALSE(result_of("S.C", exited, passed, "").held_back);
    auto failing = record(Verdict::Failed, "late");
    failing.held_back = true;
    EXPECT_TRUE(result_of("S.C", failed, failing, "").held_back);
}

// An exercise gap costs nothing only where the check was not checked: a
// verdict of its own outweighs the record's flag.
TEST(Verdicts, ExerciseGapCountsOnlyWhereNotChecked)
{
    auto gap = record(Verdict::NotChecked, "the reference never rests");
    gap.exercise_gap = true;
    EXPECT_TRUE(result_of("S.C", exited, gap, "").exercise_gap);
    auto failing = record(Verdict::Failed, "white");
    failing.exercise_gap = true;
    EXPECT_FALSE(result_of("S.C", failed, failing, "").exercise_gap);
    EXPECT_FALSE(result_of("S.C", std::nullopt, gap, "").exercise_gap) << "out of time is its own";
}

TEST(Verdicts, DetailsAreBounded)
{
    auto r = record(Verdict::Failed, "long");
    // 1 MiB, or 1048576 bytes, must come back as less than 71680, including the note that says how
    // much was left out.
    r.details = std::string(size_t{1} << 20, 'x');
    const auto bounded = result_of("S.C", failed, r, "");
    EXPECT_LT(bounded.details.size(), size_t{70} * 1024);
    EXPECT_NE(bounded.details.find("bytes more, left out"), std::string::npos);
}

// Written and read back as it was; any bytes a program printed still make a
// record, and what is no record is none.
TEST(Records, RoundTrip)
{
    const std::string path = std::filesystem::temp_directory_path() / ("record-" + std::to_string(getpid()));
    auto r = record(Verdict::Failed, "João's window is \"white\"");
    r.details = std::string("printed \xff\xfe bytes");
    r.pictures = {"/out/a.png"};
    r.held_back = true;
    r.exercise_gap = true;
    harness::write_record(path, r);
    const auto back = harness::read_record(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->reason, r.reason);
    EXPECT_EQ(back->verdict, Verdict::Failed);
    EXPECT_EQ(back->pictures, r.pictures);
    EXPECT_TRUE(back->held_back);
    EXPECT_TRUE(back->exercise_gap);
    EXPECT_EQ(back->details, "printed \xef\xbf\xbd\xef\xbf\xbd bytes");
    for (const char *text : {"", "{\"verdict\": ", "[1, 2]", "{\"pictures\": 3}"}) {
        std::ofstream(path) << text;
        EXPECT_FALSE(harness::read_record(path)) << text;
    }
    std::filesystem::remove(path);
    EXPECT_FALSE(harness::read_record(path));
}

// What the listener writes for each way a check fails, run as make conform
// runs a check: alone, with the record's path in its variable.
struct Written {
    const char *check;
    Verdict verdict;
    const char *reason;
    const char *behaviour;
};

static const Written written[] = {
    {"Fixture.Holds", Verdict::Passed, "", "image"},
    {"Fixture.OwnMessage", Verdict::Failed, "the window stayed white all of it", "image"},
    {"Fixture.Streamed", Verdict::Failed, "3 frames, where 2 belong", "image"},
    {"Fixture.Expression", Verdict::Failed, "!core_dumped", "image"},
    {"Fixture.Thrown", Verdict::Failed, "X connection to :7 broken (explicit kill or server shutdown)", "image"},
    {"Fixture.OtherFailure", Verdict::Failed, "a failure of GoogleTest's own macros", "image"},
    {"Fixture.NotChecked", Verdict::NotChecked, "needs a window (window): none came", "image"},
    {"Fixture.CheckerError", Verdict::Failed, "the sandbox could not be made", "image"},
    {"Undeclared.Fails", Verdict::Failed, "a check that declared nothing", ""},
};

static void PrintTo(const Written &w, std::ostream *os)
{
    *os << w.check;
}

class Listener : public ::testing::TestWithParam<Written> {};

TEST_P(Listener, WritesTheRecord)
{
    const Written &w = GetParam();
    const std::string path = std::filesystem::temp_directory_path() / ("verdict-" + std::to_string(getpid()));
    harness::Spawn spawn;
    // The filter is a full test name without wildcards, so the child runs that one check.
    spawn.argv = {VERDICT_FIXTURE, std::string("--gtest_filter=") + w.check};
    spawn.env = {{harness::variable::verdict, path}};
    harness::ChildProcess check(spawn);
    ASSERT_TRUE(check.wait_for_exit(std::chrono::seconds(30))) << check.output();
    const auto r = harness::read_record(path);
    // Removed before the assertion that can leave the test: the next row may use the same path in
    // the same process, and must not read this record as its own.
    std::filesystem::remove(path);
    ASSERT_TRUE(r) << check.output();
    EXPECT_EQ(r->check, w.check);
    EXPECT_EQ(r->verdict, w.verdict);
    // Another macro's failure is said as GoogleTest says it, on one line.
    if (std::string(w.check) == "Fixture.OtherFailure") {
        EXPECT_NE(r->reason.find(w.reason), std::string::npos) << r->reason;
    } else {
        EXPECT_EQ(r->reason, w.reason);
    }
    EXPECT_EQ(r->behaviour, w.behaviour);
    EXPECT_EQ(r->desktop, *w.behaviour != '\0' ? "openbox" : "");
    if (w.verdict != Verdict::Passed) {
        // Sixteen characters are enough to recognise the reason; substr takes a shorter one whole,
        // such as the 12 of "!core_dumped".
        EXPECT_NE(r->details.find(std::string(w.reason).substr(0, 16)), std::string::npos) << r->details;
    }
    if (std::string(w.check) == "Fixture.OwnMessage") {
        // The picture its failure names; not one saved on the way.
        EXPECT_EQ(r->pictures, std::vector<std::string>{"/nowhere/1.png"});
        // The first and the last place are the same, so the text is not repeated in the details.
        EXPECT_EQ(r->details.find("a second failure"), r->details.rfind("a second failure"));
    }
    if (std::string(w.check) == "Fixture.Streamed") {
        EXPECT_EQ(r->details.find("not reached"), std::string::npos);
    }
    if (std::string(w.check) == "Fixture.CheckerError") {
        // The cause is kept apart from the reason, which for this row is "the sandbox could not be
        // made".
        EXPECT_EQ(r->checker_error, "bwrap: cannot make the namespaces");
    }
}

INSTANTIATE_TEST_SUITE_P(Verdicts, Listener, ::testing::ValuesIn(written), [](const auto &info) {
    std::string name = info.param.check;
    // Parameter names may hold letters, digits and underscores, so Fixture.Holds becomes
    // Fixture_Holds. A row's name needs its dot: without one, replace would throw.
    name.replace(name.find('.'), 1, "_");
    return name;
});

static Submission checked_with(std::vector<CheckResult> results)
{
    Submission s;
    s.name = "s";
    s.results = std::move(results);
    // Comes after the results are in place, since the lines are made from them.
    summarize(s);
    return s;
}

// A line per behaviour and desktop, in the table's order; the worst status
// of its checks, with the first such check's reason.
TEST(Summary, LinesTakeTheWorstInTheTablesOrder)
{
    const auto s = checked_with({
        hand_made_result("A.Memory", "memory", "bare", Status::Pass),
        hand_made_result("A.ImageOpenbox", "image", "openbox", Status::Fail, "white"),
        hand_made_result("A.ImageOpenbox2", "image", "openbox", Status::Timeout, "late"),
        hand_made_result("A.ImageOpenbox3", "image", "openbox", Status::Fail, "white again"),
        hand_made_result("A.Window", "window", "bare", Status::Pass),
        hand_made_result("A.Image", "image", "bare", Status::NotChecked, "needs\na window"),
    });
    // Six results make four lines, as the three for image on openbox share one. The assertion also
    // guards the indexing below.
    ASSERT_EQ(s.lines.size(), 4U);
    EXPECT_EQ(s.lines[0].title(), "window");
    EXPECT_EQ(s.lines[1].title(), "image");
    EXPECT_EQ(s.lines[1].status, Status::NotChecked);
    EXPECT_EQ(s.lines[2].title(), "image (openbox)");
    // A timeout is worse than a failure, though one failure comes before it and another after.
    EXPECT_EQ(s.lines[2].status, Status::Timeout);
    EXPECT_EQ(s.lines[2].reason, "late"); // the check's name is for the details
    EXPECT_EQ(s.lines[2].checks, 3);
    EXPECT_EQ(s.lines[2].not_passed.size(), 3U);
    EXPECT_EQ(s.lines[3].title(), "memory");
    // Lines are counted, not checks, and the timed-out line counts as failed: window and memory
    // passed, image on openbox failed, image on bare was not checked.
    EXPECT_EQ(counts(s), "2 passed, 1 failed, 1 not checked");
    EXPECT_FALSE(s.passed());
}

TEST(Summary, TheChecksThemselvesCanBeWrong)
{
    std::vector<CheckResult> all(harness::behaviour_table.size());
    std::transform(harness::behaviour_table.begin(), harness::behaviour_table.end(), all.begin(),
                   [](const auto &row) { return hand_made_result("A.B", row.name, "bare", Status::Pass); });
    EXPECT_EQ(checker_errors(checked_with(all)), "");
    EXPECT_TRUE(checked_with(all).passed());
    all.pop_back();
    all.push_back(hand_made_result("A.Misspelt", "memroy", "bare", Status::Fail, "grew"));
    const auto s = checked_with(all);
    EXPECT_EQ(checker_errors(s), "the check A.Misspelt declares no known behaviour (\"memroy\")\n"
                                 "no check judges memory\n");
    // A check that died before it declared (its Xvfb never started, say) is
    // the machine's trouble: its own line's CHECKER ERROR, and no more.
    all.back() = hand_made_result("A.Memory", "", "", Status::CheckerError,
                                  "the check ended before it started the program: Xvfb did not start");
    EXPECT_EQ(checker_errors(checked_with(all)), "");
    all.back() = hand_made_result("A.Memory", "", "", Status::Crash, "killed by signal 9");
    EXPECT_EQ(checker_errors(checked_with(all)), "");
}

// A line is an exercise gap only where every check of it that did not pass
// is one; the counts name such lines apart.
TEST(Summary, ExerciseGapsAreLinesOfGapsAlone)
{
    const auto s = checked_with({
        hand_made_gap("A.Input", "input", "bare"),
        hand_made_gap("A.Input2", "input", "bare"),
        hand_made_result("A.InputOpenbox", "input", "openbox", Status::Pass),
        hand_made_gap("A.InputOpenbox2", "input", "openbox"),
        hand_made_result("A.Load", "load", "bare", Status::NotChecked, "needs a window"),
        hand_made_gap("A.Load2", "load", "bare"),
        hand_made_gap("A.Image", "image", "bare"),
        hand_made_result("A.Image2", "image", "bare", Status::Fail, "white"),
    });
    ASSERT_EQ(s.lines.size(), 4U);
    EXPECT_FALSE(s.lines[0].exercise_gap) << "a FAIL outweighs it";
    EXPECT_FALSE(s.lines[1].exercise_gap) << "a check of its own not checked";
    EXPECT_TRUE(s.lines[2].exercise_gap);
    EXPECT_TRUE(s.lines[3].exercise_gap);
    EXPECT_EQ(shown_reason(s.lines[2]),
              "the reference draws differently at each moment (the exercise's, not yours: it costs no points)");
    EXPECT_EQ(shown_reason(s.lines[1]), "needs a window");
    EXPECT_EQ(counts(s), "0 passed, 1 failed, 1 not checked, 2 not checked for this exercise");
}

TEST(Rubrics, RefuseWhatWillNotDo)
{
    const std::pair<const char *, const char *> refused[] = {
        {"{", "is not valid JSON"},
        {"[]", "gives no \"points\""},
        {R"({"points": {"imagem": 1}})", "names \"imagem\", which is no behaviour"},
        {R"({"points": {"image": -1}})", "not a number of points, 0 or more"},
        {R"({"points": {"image": "2"}})", "not a number of points, 0 or more"},
    };
    for (const auto &[text, words] : refused) {
        std::string error;
        EXPECT_FALSE(parse_rubric(text, "r.json", error)) << text;
        EXPECT_NE(error.find(words), std::string::npos) << text << ": " << error;
        // The message opens with the name given for the rubric, so its reader knows which file to
        // mend.
        EXPECT_EQ(error.rfind("r.json", 0), 0U) << error;
    }
    const auto rubric = default_rubric();
    EXPECT_EQ(rubric.points.size(), harness::behaviour_table.size());
    EXPECT_DOUBLE_EQ(rubric.max_points(), 10);
}

// A behaviour earns its points only where every line of it passed, and a
// submission that was not checked earns none.
TEST(Rubrics, GradeByWholeBehaviours)
{
    std::string error;
    const auto rubric = parse_rubric(R"({"points": {"window": 1, "image": 2.5}})", "r.json", error);
    ASSERT_TRUE(rubric) << error;
    auto s = checked_with({
        hand_made_result("A.W", "window", "bare", Status::Pass),
        hand_made_result("A.WO", "window", "openbox", Status::Pass),
        hand_made_result("A.I", "image", "bare", Status::Pass),
        hand_made_result("A.IO", "image", "openbox", Status::Fail, "white"),
    });
    auto g = grade(s, *rubric);
    // Window passed on both desktops and earns its 1. Image passed on bare but failed on openbox,
    // so its 2.5 are lost whole: 1 of 3.5.
    EXPECT_DOUBLE_EQ(g.score, 1);
    EXPECT_DOUBLE_EQ(g.max_score, 3.5);
    // The grade has an entry for each row of the table, even those the rubric gives no points.
    ASSERT_EQ(g.behaviours.size(), harness::behaviour_table.size());
    EXPECT_TRUE(g.behaviours[0].passed);
    EXPECT_FALSE(g.behaviours[1].passed);
    EXPECT_FALSE(g.behaviours[2].passed); // judged by no line: not passed
    // Set after summarizing, with the passed lines still in place: the grade must look at this
    // first and give 0 rather than 1.
    s.look.stop.unusable = "it crashed";
    EXPECT_DOUBLE_EQ(grade(s, *rubric).score, 0);
}

// A file that cannot be opened gives an empty string, which the callers' assertions then reject.
static std::string text_of(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The table is the one list of behaviours; what is kept by hand beside it
// must follow it: the rubric that ships gives each its points, in order,
// and the README and the checker's page name each where they list them.
TEST(BehaviourTable, TheHandKeptListsFollowIt)
{
    // With exceptions turned off, bad JSON gives a discarded value, which is no object and fails
    // the next assertion.
    const auto rubric = nlohmann::json::parse(text_of(PROJECT_ROOT "/tools/conform/rubric.json"), nullptr, false);
    ASSERT_TRUE(rubric.is_object() && rubric.contains("points"));
    // Equal sizes, together with each row being found below, leave no room for a name the table
    // lacks.
    ASSERT_EQ(rubric["points"].size(), harness::behaviour_table.size());
    for (const auto &row : harness::behaviour_table) {
        EXPECT_TRUE(rubric["points"].contains(row.name)) << row.name << " has no points in rubric.json";
        EXPECT_GT(rubric["points"].value(row.name, 0.0), 0) << row.name;
    }
    for (const char *doc : {"/README.md", "/docs/conform.md"}) {
        std::string text = text_of(std::string(PROJECT_ROOT) + doc);
        // Lets a list that wraps over several lines match as one.
        std::replace(text.begin(), text.end(), '\n', ' ');
        auto at = text.find("window, image, geometry");
        ASSERT_NE(at, std::string::npos) << doc << " lists no behaviours";
        for (const auto &row : harness::behaviour_table) {
            // Searching on from the previous name holds the list to the table's order.
            const auto found = text.find(row.name, at);
            // A missing name gives npos, and the difference is then far above 200. The limit also
            // rejects a mention further down the page, outside the list.
            EXPECT_LT(found - at, 200U) << doc << " leaves out " << row.name << " in its list";
            // After a miss the search stays where it was, so the remaining names are still judged.
            at = found == std::string::npos ? at : found;
        }
    }
}

// What a terminal, a VPL comment or a page is shown of bytes from outside:
// text as it is, and every control character or byte of no UTF-8 escaped.
TEST(Printable, EscapesWhatATerminalWouldObey)
{
    const std::pair<std::string, std::string> shown[] = {
        {"plain ASCII, and ção ✓ 🎉", "plain ASCII, and ção ✓ 🎉"},
        {"a\tb\rc\nd", R"(a\tb\rc\nd)"},
        {"\x1b[2J", R"(\e[2J)"},
        {std::string("\0\x07\x7f", 3), R"(\x00\x07\x7f)"},
        {"\xc2\x9b"
         "31m",
         R"(\xc2\x9b31m)"},                          // U+009B, CSI by itself
        {"\xc2\x80\xc2\x9f", R"(\xc2\x80\xc2\x9f)"}, // C1's ends
        {"\xc2\xa0", "\xc2\xa0"},                    // U+00A0 is no control
        {"\xff\xfe", R"(\xff\xfe)"},
        {"\xc3", R"(\xc3)"},                         // cut short
        {"\xc0\xaf", R"(\xc0\xaf)"},                 // an overlong '/'
        {"\xe0\x80\xaf", R"(\xe0\x80\xaf)"},         // and another
        {"\xed\xa0\x80", R"(\xed\xa0\x80)"},         // a surrogate
        {"\xf4\x90\x80\x80", R"(\xf4\x90\x80\x80)"}, // past U+10FFFF
        {"\xe2\x82", R"(\xe2\x82)"},
    };
    for (const auto &[text, expected] : shown)
        EXPECT_EQ(harness::printable(text), expected) << harness::printable(text);
    EXPECT_EQ(harness::printable("a\nb", true), "a\nb");
}

// A teacher's record is the contract whole: one that keeps Exercise 1's
// title but lacks its size or frames is not Exercise 1, and a record that
// lacks the title asks for none of Exercise 1's.
TEST(RecordedScene, IsExercise1OnlyWhereTheRecordSaysAllOfIt)
{
    const auto folder = std::filesystem::temp_directory_path() / ("scene-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto write = [&](const char *name, const char *text) { std::ofstream(folder / name) << text; };
    EXPECT_TRUE(harness::is_exercise_1(harness::recorded_scene("")));
    write("title.txt", harness::window_title);
    EXPECT_FALSE(harness::is_exercise_1(harness::recorded_scene(folder)));
    EXPECT_EQ(harness::recorded_scene(folder).width, 0);
    write("size.txt", "500 500");
    EXPECT_FALSE(harness::is_exercise_1(harness::recorded_scene(folder)));
    write("exercise_1.txt", "1");
    EXPECT_TRUE(harness::is_exercise_1(harness::recorded_scene(folder)));
    std::filesystem::remove(folder / "title.txt");
    EXPECT_EQ(harness::recorded_scene(folder).title, "");
    EXPECT_FALSE(harness::is_exercise_1(harness::recorded_scene(folder)));
    std::filesystem::remove_all(folder);
}
