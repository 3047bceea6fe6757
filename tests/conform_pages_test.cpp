// A submission's page as a student reads it, from hand-made results: its
// causes with what their checks saw, a repeated reason once, and the
// colours the program drew named as it drew them.

#include "causes.hpp"
#include "report/html.hpp"
#include "rubric.hpp"
#include "run/drawn_words.hpp"
#include "summary.hpp"

#include "hand_made_results.hpp"

#include "contract.hpp"
#include "posix.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

using namespace conform;

// A submission's page as a student reads it: a window that stayed white on
// every desktop, seen by forty checks. Each cause has its checks' pictures
// beside it, a few, above the tables; a reason that many checks gave is
// said once, with how many, each check still folded within it.
TEST(SubmissionPage, ShowsWhatEachCauseFailedBesideItAndEachReasonOnce)
{
    namespace fs = std::filesystem;
    const fs::path top = fs::temp_directory_path() / ("page-" + std::to_string(getpid()));
    const std::string out = top;
    Submission s;
    s.name = "white.cpp";
    s.given = "class/white.cpp";
    s.from_source = true;
    s.build.source = "/build/white.cpp";
    fs::create_directories(top / s.name / "pictures");
    // Each desktop's white window its own picture; the same one, once.
    const char *const desktops[] = {"bare", "openbox", "weston"};
    for (const char *desktop : desktops)
        std::ofstream(top / s.name / "pictures" / (std::string(desktop) + ".png")) << "white on " << desktop;
    const std::string white = "the window stayed white: nothing reached the screen";
    for (int i = 0; i < 40; ++i) {
        const std::string check = "Image.Check" + std::to_string(i);
        const char *desktop = desktops[i % 3];
        auto r = hand_made_result(check.c_str(), "image", desktop, Status::Fail, white.c_str());
        r.pictures = {out + "/white.cpp/pictures/" + desktop + ".png"};
        r.findings = {{harness::name_of(harness::Fault::NothingShown), "", false}};
        s.results.push_back(r);
    }
    auto unflushed = hand_made_result("Calls.EveryDisplayCallIssuesTheSameFrame", "calls", "bare", Status::Fail,
                                      "glFlush is missing at the end of the frame");
    unflushed.findings = {{harness::name_of(harness::Fault::NoFlush), "/build/white.cpp:27", true}};
    s.results.push_back(unflushed);
    for (const auto &row : harness::behaviour_table)
        if (std::string(row.name) != "image" && std::string(row.name) != "calls")
            s.results.push_back(hand_made_result("A.Bare", row.name, "bare", Status::Pass));
    summarize(s);
    s.grades = grade(s, default_rubric());
    s.causes = find_causes(s);
    ASSERT_FALSE(s.causes.empty());
    write_submission_page(out, s, hand_made_facts());
    const std::string page = harness::read_file(top / s.name / "index.html");

    const auto causes = page.find("<section class=\"causes\">");
    const auto causes_end = page.find("</section>", causes);
    const auto tables = page.find("<table");
    ASSERT_NE(causes, std::string::npos) << page;
    ASSERT_LT(causes_end, tables) << page;
    const std::string section = page.substr(causes, causes_end - causes);
    size_t shown = 0;
    for (auto at = section.find("<img "); at != std::string::npos; at = section.find("<img ", at + 1))
        ++shown;
    EXPECT_EQ(shown, 2U) << "a few of the three the cause's checks saw, beside it:\n" << section;
    EXPECT_NE(section.find("src=\"pictures/bare.png\""), std::string::npos) << section;

    const auto listed = page.find("<h2>Checks that did not pass</h2>");
    ASSERT_NE(listed, std::string::npos) << page;
    const std::string list = page.substr(listed);
    // What a reader sees before unfolding anything: the summaries.
    std::vector<std::string> summaries;
    for (auto at = list.find("<summary>"); at != std::string::npos; at = list.find("<summary>", at + 1))
        summaries.push_back(list.substr(at, list.find("</summary>", at) - at));
    const auto said = [&](const std::string &words) {
        return std::count_if(summaries.begin(), summaries.end(),
                             [&](const std::string &summary) { return summary.find(words) != std::string::npos; });
    };
    EXPECT_EQ(said(white), 1) << list;
    EXPECT_EQ(said(white + " (40 checks)"), 1) << list;
    EXPECT_EQ(said("FAIL</span> glFlush is missing at the end of the frame"), 1) << "a reason given once, as it was";
    for (const char *check : {"Image.Check0", "Image.Check39", "Calls.EveryDisplayCallIssuesTheSameFrame"})
        EXPECT_NE(list.find(std::string("<code>") + check + "</code>"), std::string::npos) << check << " in:\n" << list;
    fs::remove_all(top);
}

// What a picture of the points says was drawn: the points are found with
// their colour made white, and named in the colour of the program's own
// frame; said plainly to be made white where that frame cannot tell.
struct Drawn {
    const char *name;
    std::vector<std::pair<harness::Pixel, harness::Rgb>> own; // the program's own frame's lit pixels
    bool no_own_frame;
    const char *words;
};

static void PrintTo(const Drawn &d, std::ostream *os)
{
    *os << d.name;
}

static const harness::Pixel at_points[] = {{187, 187}, {187, 312}, {312, 312}};
static constexpr harness::Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255};
static const Drawn drawn_cases[] = {
    {"RedPoints",
     {{at_points[0], red}, {at_points[1], red}, {at_points[2], red}},
     false,
     "3 red dots at (187, 187), (187, 312), (312, 312)"},
    {"BlackOnBlack", {}, false, "3 black dots at (187, 187), (187, 312), (312, 312)"},
    {"NoOwnFrame", {}, true, "3 white dots at (187, 187), (187, 312), (312, 312) (made white to be seen)"},
    {"EachItsColour",
     {{at_points[0], red}, {at_points[1], green}, {at_points[2], blue}},
     false,
     "3 white dots at (187, 187), (187, 312), (312, 312) (made white to be seen; in its own frame: red, green, blue)"},
    {"OnePatchOfRed",
     {{{100, 100}, red}},
     false,
     "3 white dots at (187, 187), (187, 312), (312, 312) (made white to be seen; in its own frame: red)"},
};

class DrawnWords : public ::testing::TestWithParam<Drawn> {};

TEST_P(DrawnWords, NameTheProgramsOwnColours)
{
    const Drawn &d = GetParam();
    const auto frame = [](const std::vector<std::pair<harness::Pixel, harness::Rgb>> &lit) {
        harness::Image image{500, 500, std::vector<harness::Rgb>(size_t{500} * 500, harness::black)};
        for (const auto &[p, colour] : lit)
            image.rows[static_cast<size_t>(image.height - 1 - p.y) * 500 + static_cast<size_t>(p.x)] = colour;
        return image;
    };
    std::vector<std::pair<harness::Pixel, harness::Rgb>> made_white;
    std::transform(std::begin(at_points), std::end(at_points), std::back_inserter(made_white),
                   [](const harness::Pixel &p) {
                       return std::pair{p, harness::white};
                   });
    const auto own = frame(d.own);
    EXPECT_EQ(drawn_words(harness::spots(frame(made_white), harness::black), d.no_own_frame ? nullptr : &own), d.words);
}

INSTANTIATE_TEST_SUITE_P(Pictures, DrawnWords, ::testing::ValuesIn(drawn_cases),
                         [](const auto &info) { return std::string(info.param.name); });
