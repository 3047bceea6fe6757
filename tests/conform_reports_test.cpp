// Every output of make conform, from one hand-made outcome, against a file
// of what it must print: a class of a passing, a failing and an uncompiled
// submission, then a run stopped by the checker's own trouble. A change to
// a writer shows here as a change to its file; EXERCICIO1_UPDATE_GOLDEN=1
// writes the files anew, for review in the diff. Then the same class, checked
// in separate runs and merged.

#include "causes.hpp"
#include "report/html.hpp"
#include "report/report.hpp"
#include "rubric.hpp"
#include "run/merge.hpp"
#include "summary.hpp"

#include "hand_made_results.hpp"

#include "contract.hpp"
#include "printable.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

using namespace conform;

namespace conform {
// gtest looks PrintTo up in the namespace of the type it prints, hence the reopened conform. With
// it, a failing case shows the format's name instead of the raw bytes of a Report.
static void PrintTo(const Report &r, std::ostream *os)
{
    *os << r.name;
}
} // namespace conform

// Index 0 passes, 1 fails, 2 never built, and the tests below rely on that order. Each call builds
// an equal class afresh, so a test may call it again for the values it expects. `out` enters only
// the path of the failing one's picture.
static std::vector<Submission> a_class(const std::string &out)
{
    std::vector<Submission> all(3);
    all[0].name = "main.cpp";
    all[0].given = "class/main.cpp";
    all[0].from_source = true;
    all[1].name = "no_flush.cpp";
    all[1].given = "class/no_flush.cpp";
    all[1].from_source = true;
    all[2].name = "does_not_compile.cpp";
    all[2].given = "class/does_not_compile.cpp";
    all[2].from_source = true;
    // The third submission has this reason and no results at all, so the writers also meet an
    // empty list. The quotes and the brace in the compiler's words must survive each format's own
    // escaping.
    all[2].build.stop.unusable = "did not compile: main.cpp:3:1: error: expected ';' before '}' token";
    for (const auto &row : harness::behaviour_table) {
        // Both built submissions start from a pass in every behaviour of the table, so whatever
        // the second one loses comes from the results added to it below.
        all[0].results.push_back(hand_made_result("A.Bare", row.name, "bare", Status::Pass));
        all[1].results.push_back(hand_made_result("A.Bare", row.name, "bare", Status::Pass));
    }
    all[0].results.push_back(hand_made_result("A.Openbox", "image", "openbox", Status::Pass));
    // The markup in the message is deliberate: a writer that changed how it escapes `<` and `&`
    // would change its golden file.
    auto white = hand_made_result("Desktops/Image_.FirstShowingIsBlackEverywhere/Openbox", "image", "openbox",
                                  Status::Fail, "the window stayed white: nothing reached the screen <b>&</b>");
    white.pictures = {out + "/no_flush.cpp/pictures/white.png"};
    white.findings = {{harness::name_of(harness::Fault::NothingShown), "", false}};
    all[1].results.push_back(white);
    auto unflushed = hand_made_result("Calls.EveryDisplayCallIssuesTheSameFrame", "calls", "openbox", Status::Fail,
                                      "glFlush is missing at the end of the frame");
    // The place given here is in the file that build.source names just below; keep the two paths
    // the same if either changes.
    unflushed.findings = {{harness::name_of(harness::Fault::NoFlush), "/build/main.cpp:27", true}};
    all[1].results.push_back(unflushed);
    all[1].build.source = "/build/main.cpp";
    // With this one and the next, the second submission holds a Pass, a Fail, a NotChecked and a
    // Timeout, so one submission takes a writer through all four.
    all[1].results.push_back(hand_made_result("Runs/Load.AtRestItUsesNoCpu/Plain", "load", "bare", Status::NotChecked,
                                              "needs a program that waits for events (load): it never rests"));
    all[1].results.push_back(
        hand_made_result("Memcheck.Plain", "memory", "bare", Status::Timeout, "the check did not finish within 180 s"));
    // The time is a constant so that the files compare equal on every run. The order counts: grade
    // and find_causes are handed the submission after summarize has worked on it.
    for (auto &s : all) {
        s.seconds = 12.5;
        summarize(s);
        s.grades = grade(s, default_rubric());
        s.causes = find_causes(s);
    }
    return all;
}

static RunFacts facts()
{
    return hand_made_facts();
}

static std::string written(const Report &report, const Outcome &outcome)
{
    // The pid keeps test processes that run at once from sharing a file. Calls within one process
    // reuse the path, which works because each removes its file before it returns.
    const std::string path = std::filesystem::temp_directory_path() / ("report-" + std::to_string(getpid()));
    write_report_file(report, outcome, path);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::filesystem::remove(path);
    // The time a run took is all that changes from run to run.
    std::string all = text.str();
    const std::string key = "\"execution_time\": ";
    // Replaces the value between the key and the next comma or newline, at its first occurrence
    // only. With the key at 4, its 18 characters and `0.02,` after it, the comma is at 26, so 26 -
    // 4 - 18 = 4 characters become `T`. A format without the key passes through unchanged.
    if (const auto at = all.find(key); at != std::string::npos)
        all.replace(at + key.size(), all.find_first_of(",\n", at) - at - key.size(), "T");
    return all;
}

class Reports : public ::testing::TestWithParam<Report> {};

TEST_P(Reports, WriteWhatTheirFileHolds)
{
    const Report &report = GetParam();
    const std::string out = "/conformance";
    const auto submissions = a_class(out);
    const auto run = facts();
    // A format of one submission is given one.
    const std::vector<Submission> graded =
        report.one_submission ? std::vector<Submission>{submissions[1]} : submissions;
    // Both outcomes share one golden file, split by the dashed line. The second has no submissions
    // and only the checker's error, in the last field.
    const std::string text = written(report, {out, graded, run, "", ""}) +
                             "---- stopped by the checker's own trouble\n" +
                             written(report, {out, {}, run, "", "bwrap: setting up uid map: Permission denied"});
    const std::string golden = std::string(GOLDEN_DIR) + "/" + report.name + ".txt";
    // Written before it is read back, so an updating run compares the text with what it has just
    // stored. Without the variable, a missing file reads as empty and the test fails.
    if (std::getenv("EXERCICIO1_UPDATE_GOLDEN") != nullptr)
        std::ofstream(golden) << text;
    std::ifstream in(golden);
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(text, expected.str()) << "EXERCICIO1_UPDATE_GOLDEN=1 writes " << golden << " anew";
}

// The format's name becomes part of the test's name, so a new one must be unique and keep to
// letters, digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Formats, Reports, ::testing::ValuesIn(reports()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Reports, EveryNameFindsItsWriter)
{
    // Addresses are compared, not contents: report_named must point into the very list that
    // reports() returns, so that list has to outlive the call and may not be a fresh copy.
    for (const auto &r : reports())
        EXPECT_EQ(report_named(r.name), &r);
    EXPECT_EQ(report_named("tap"), nullptr);
    EXPECT_EQ(report_names(), "lines, vpl, json, junit, gradescope, html");
}

// A file that cannot be opened reads as an empty string.
static std::string file_text(const std::filesystem::path &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The class written whole, and the same class checked in runs of one or
// two submissions, merged: the same page, results.json and junit.xml (the
// folder's name aside). A run that never wrote its results, or wrote
// something else, is a submission NOT CHECKED, named after its folder, and
// the others are kept.
TEST(Merge, OfRunsIsTheClassWrittenWhole)
{
    namespace fs = std::filesystem;
    const fs::path top = fs::temp_directory_path() / ("merge-" + std::to_string(getpid()));
    // Writes the chosen submissions, by their index in a_class, as one run's output folder. The
    // class is built for that folder, so its picture path lies inside it.
    const auto write = [&](const std::string &name, const std::vector<size_t> &which) {
        const std::string out = top / name;
        const auto all = a_class(out);
        std::vector<Submission> some;
        std::transform(which.begin(), which.end(), std::back_inserter(some), [&](size_t i) { return all[i]; });
        fs::create_directories(out);
        for (const auto &s : some)
            fs::create_directories(s.dir(out));
        write_output_folder({out, some, facts(), "", ""});
    };
    // Runs a and does_not_compile.cpp together hold 0, 1 and 2 in the order of the whole class,
    // which the comparison of entire files below depends on.
    write("whole", {0, 1, 2});
    write("runs/a", {0, 1});
    write("runs/does_not_compile.cpp", {2});
    // Two ways to lose a run: killed.cpp has a folder but no results.json, and garbled.cpp has one
    // that breaks off in the middle of its JSON.
    fs::create_directories(top / "runs/killed.cpp");
    fs::create_directories(top / "runs/garbled.cpp");
    std::ofstream(top / "runs/garbled.cpp/results.json") << "{\"submissions\": ";

    const auto merge = [&](const std::string &name, const std::vector<std::string> &runs) {
        RunFacts merged_facts;
        std::vector<std::string> dirs;
        std::transform(runs.begin(), runs.end(), std::back_inserter(dirs),
                       [&](const std::string &r) { return top / "runs" / r; });
        // merge_runs fills merged_facts, which write_merged then needs, so the two calls cannot
        // change places.
        auto merged = merge_runs(dirs, top / name, merged_facts);
        write_merged(top / name, merged, merged_facts);
        return merged;
    };
    merge("merged", {"a", "does_not_compile.cpp"});
    const auto as_whole = [&](const std::string &name, const char *file) {
        std::string text = file_text(top / name / file);
        // Turns `merged/no_flush.cpp` into `whole/no_flush.cpp`. The slash is matched but kept,
        // and the search can resume at the same spot because the new name no longer matches.
        for (auto at = text.find(name + "/"); at != std::string::npos; at = text.find(name + "/", at))
            text.replace(at, name.size(), "whole");
        return text;
    };
    for (const char *file : {"index.html", "results.json", "junit.xml"})
        EXPECT_EQ(as_whole("merged", file), file_text(top / "whole" / file)) << file;
    EXPECT_EQ(file_text(top / "merged/no_flush.cpp/index.html"), file_text(top / "runs/a/no_flush.cpp/index.html"))
        << "each submission's page comes along";

    const auto with_lost = merge("with-lost", {"killed.cpp", "a", "garbled.cpp", "does_not_compile.cpp"});
    // Four runs give five submissions, since run a holds two: killed.cpp is 0, main.cpp 1,
    // no_flush.cpp 2, garbled.cpp 3 and does_not_compile.cpp 4. It is an ASSERT because the lines
    // below index up to 4.
    ASSERT_EQ(with_lost.size(), 5U);
    for (const size_t i : {size_t{0}, size_t{3}}) {
        EXPECT_FALSE(with_lost[i].not_checked().empty()) << with_lost[i].name;
        EXPECT_TRUE(with_lost[i].unusable().empty() && with_lost[i].checker_error().empty()) << with_lost[i].name;
    }
    EXPECT_EQ(with_lost[0].name, "killed.cpp");
    EXPECT_EQ(with_lost[0].grades.score, 0);
    // A lost submission has no rubric lines of its own to add up, yet its 0 must stand against the
    // same maximum as its classmates'.
    EXPECT_EQ(with_lost[0].grades.max_score, a_class("")[0].grades.max_score) << "out of what the others could";
    EXPECT_NE(with_lost[3].not_checked().find("results.json"), std::string::npos) << with_lost[3].not_checked();
    const auto results = file_text(top / "with-lost/results.json");
    EXPECT_NE(results.find("\"not_checked\": \"its check never finished"), std::string::npos) << results;
    const auto page = file_text(top / "with-lost/index.html");
    EXPECT_NE(page.find("class=\"NOT-CHECKED reason\""), std::string::npos) << page;
    EXPECT_TRUE(fs::exists(top / "with-lost/killed.cpp/index.html"));
    EXPECT_NE(file_text(top / "with-lost/junit.xml").find("<skipped message=\"its check never finished"),
              std::string::npos);
    EXPECT_EQ(with_lost[1].name, "main.cpp");
    EXPECT_EQ(with_lost[2].lines.size(), a_class("")[1].lines.size()) << "the others are kept";
    EXPECT_EQ(with_lost[4].unusable(), a_class("")[2].unusable());

    // A name in a run's results is a folder of that run, never a way out.
    fs::create_directories(top / "runs/sly");
    // Taken as a path from runs/sly, `../a` leads to runs/a, which has a no_flush.cpp folder;
    // finding that folder in the merged output would show that the name had been followed.
    std::ofstream(top / "runs/sly/results.json") << R"({"submissions": [{"name": "../a", "given": "x.cpp"}]})";
    const auto sly = merge("sly-merged", {"sly"});
    ASSERT_EQ(sly.size(), 1U);
    EXPECT_FALSE(fs::exists(top / "sly-merged" / sly[0].name / "no_flush.cpp")) << "run a's folder was copied";

    // Nor a class of two exercises: refused before anything is written.
    fs::create_directories(top / "runs/other");
    std::ofstream(top / "runs/other/results.json") << R"({"exercise": "exercicio2", "submissions": []})";
    // merge_runs demands somewhere to put the facts; both calls below must throw, so nothing reads
    // it.
    RunFacts unused;
    EXPECT_THROW(merge_runs({top / "runs/a", top / "runs/other"}, top / "two-exercises", unused), OtherExercise);
    EXPECT_FALSE(fs::exists(top / "two-exercises"));

    // Never into a run's folder, which it would remove.
    EXPECT_THROW(merge_runs({top / "runs/a"}, top / "runs/a/class", unused), std::runtime_error);
    EXPECT_TRUE(fs::exists(top / "runs/a/results.json"));
    fs::remove_all(top);
}

// A run's folder from elsewhere, crafted: one thing in it that no run
// writes, and what the merge must say of the submission it is in.
struct Crafted {
    const char *name;
    std::function<void(const std::filesystem::path &run, nlohmann::json &results)> craft;
    const char *why; // in the crafted submission's reason; "" where it is merged as any other
};

static void PrintTo(const Crafted &c, std::ostream *os)
{
    *os << c.name;
}

static const Crafted crafted[] = {
    {"a_link_to_shadow",
     [](const auto &run, auto &) {
         std::filesystem::remove(run / "main.cpp/index.html");
         std::filesystem::create_symlink("/etc/shadow", run / "main.cpp/index.html");
     },
     "is a link"},
    {"a_link_to_etc", [](const auto &run, auto &) { std::filesystem::create_symlink("/etc", run / "main.cpp/etc"); },
     "is a link"},
    {"a_sparse_gib",
     [](const auto &run, auto &) {
         std::filesystem::resize_file((std::ofstream(run / "main.cpp/big"), run / "main.cpp/big"),
                                      std::uintmax_t{1} << 30);
     },
     "is larger than 64 MiB"},
    {"a_fifo", [](const auto &run, auto &) { mkfifo((run / "main.cpp/fifo").c_str(), 0600); }, "is no regular file"},
    {"a_picture_up_and_out_to_a_fifo",
     [](const auto &run, auto &r) {
         mkfifo((run / "fifo").c_str(), 0600);
         r["submissions"][0]["behaviours"][0]["not_passed"] = {{{"check", "A.B"}, {"pictures", {"../fifo"}}}};
     },
     "lies outside its folder"},
    {"a_picture_of_dev_zero",
     [](const auto &, auto &r) {
         r["submissions"][0]["behaviours"][0]["not_passed"] = {
             {{"check", "A.B"}, {"pictures", {"../../../../../../../../dev/zero"}}}};
     },
     "lies outside its folder"},
    {"a_score_of_1e308", [](const auto &, auto &r) { r["submissions"][0]["score"] = 1e308; }, "its score"},
    {"a_score_above_its_most", [](const auto &, auto &r) { r["submissions"][0]["score"] = 11; }, "more than its most"},
    {"a_score_in_words", [](const auto &, auto &r) { r["submissions"][0]["score"] = "ten"; }, "its score"},
    {"points_below_nothing", [](const auto &, auto &r) { r["submissions"][0]["points"][0]["points"] = -5; },
     "its points"},
    {"an_entry_that_is_no_object", [](const auto &, auto &r) { r["submissions"][0] = 42; }, "no entry"},
    {"points_of_an_excused_behaviour",
     [](const auto &, auto &r) { r["submissions"][0]["points"][0]["excused"] = true; }, "its points"},
    {"escapes_in_its_name",
     [](const auto &, auto &r) {
         r["submissions"][0]["given"] = "\x1b[2J\xc2\x9b"
                                        "31m.cpp";
     },
     ""},
};

class CraftedRun : public ::testing::TestWithParam<Crafted> {};

// Each crafted folder costs its own submission only: it is NOT CHECKED,
// its classmate is merged whole, and nothing of the machine's comes along.
TEST_P(CraftedRun, IsNotCheckedAloneAndTakesNothingOfTheMachine)
{
    namespace fs = std::filesystem;
    const Crafted &c = GetParam();
    const fs::path top = fs::temp_directory_path() / ("crafted-" + std::to_string(getpid()) + "-" + c.name);
    const fs::path run = top / "run";
    fs::create_directories(run);
    const auto all = a_class(run);
    std::vector<Submission> two = {all[0], all[1]};
    for (const auto &s : two)
        fs::create_directories(s.dir(run));
    write_output_folder({run, two, facts(), "", ""});
    auto results = nlohmann::json::parse(file_text(run / "results.json"));
    c.craft(run, results);
    std::ofstream(run / "results.json", std::ios::trunc) << results.dump();

    RunFacts merged_facts;
    std::vector<Submission> merged;
    ASSERT_NO_THROW(merged = merge_runs({run}, top / "class", merged_facts));
    write_merged(top / "class", merged, merged_facts);
    ASSERT_EQ(merged.size(), 2U);
    if (*c.why != '\0') {
        EXPECT_NE(merged[0].not_checked().find(c.why), std::string::npos) << merged[0].not_checked();
        EXPECT_EQ(merged[0].grades.score, 0);
    } else {
        EXPECT_EQ(merged[0].not_checked(), "");
        EXPECT_EQ(merged[0].given, harness::printable(results["submissions"][0]["given"].get<std::string>()));
    }
    EXPECT_EQ(merged[1].not_checked(), "") << "its classmate is merged";
    EXPECT_EQ(merged[1].lines.size(), all[1].lines.size());
    EXPECT_FALSE(file_text(top / "class/index.html").empty());
    uintmax_t size = 0;
    for (const auto &entry : fs::recursive_directory_iterator(top / "class")) {
        EXPECT_FALSE(entry.is_symlink()) << entry.path();
        if (entry.is_regular_file())
            size += entry.file_size();
    }
    EXPECT_LT(size, uintmax_t{8} << 20);
    for (const char *file : {"index.html", "results.json", "junit.xml"}) {
        const std::string text = file_text(top / "class" / file);
        EXPECT_EQ(text.find('\x1b'), std::string::npos) << file;
        EXPECT_EQ(text.find("\xc2\x9b"), std::string::npos) << file;
        for (const char *secret : {"/etc/shadow", "/etc/passwd"}) {
            std::ifstream in(secret);
            std::string first;
            if (std::getline(in, first) && !first.empty()) {
                EXPECT_EQ(text.find(first), std::string::npos) << secret << " reached " << file;
            }
        }
    }
    fs::remove_all(top);
}

INSTANTIATE_TEST_SUITE_P(Merge, CraftedRun, ::testing::ValuesIn(crafted),
                         [](const auto &info) { return std::string(info.param.name); });
