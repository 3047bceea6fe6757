// What a frame draws, from traces written as apitrace dumps them: the same
// picture written another way has no difference from the exercise's, and
// each fault is one difference, said of the call that made it.

#include "contract.hpp"
#include "frame_difference.hpp"
#include "frame_effect.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

using harness::Fault;

// "D CALL" made by the display callback, "R CALL" by a reshape, "- CALL"
// anywhere else; freeglut's first reshape sets the viewport to 500 x 500.
static std::vector<TracedCall> trace(const std::vector<std::string> &lines)
{
    std::vector<TracedCall> calls{traced("glViewport(0, 0, 500, 500)", MadeIn::Reshape)};
    std::transform(lines.begin(), lines.end(), std::back_inserter(calls), [](const std::string &line) {
        return traced(line.substr(2), line[0] == 'D'   ? MadeIn::Display
                                      : line[0] == 'R' ? MadeIn::Reshape
                                                       : MadeIn::Elsewhere);
    });
    return calls;
}

static std::vector<std::string> exercise_1()
{
    std::vector<std::string> lines(harness::exercise_1_frame.size());
    std::transform(harness::exercise_1_frame.begin(), harness::exercise_1_frame.end(), lines.begin(),
                   [](const char *call) { return std::string("D ") + call; });
    return lines;
}

// `lines` with the line `from` put as `to`.
static std::vector<std::string> changed(std::vector<std::string> lines, const std::string &from,
                                        const std::vector<std::string> &to)
{
    const auto at = std::find(lines.begin(), lines.end(), from);
    if (at == lines.end())
        throw std::invalid_argument("no line " + from);
    lines.insert(lines.erase(at), to.begin(), to.end());
    return lines;
}

// A square of one colour, drawn by the exercise as a quad.
static const std::vector<std::string> square = {
    "- glMatrixMode(GL_PROJECTION)",
    "- glOrtho(0, 10, 0, 10, -1, 1)",
    "D glClear(GL_COLOR_BUFFER_BIT)",
    "D glColor3f(1, 0, 0)",
    "D glBegin(GL_QUADS)",
    "D glVertex2f(2, 2)",
    "D glVertex2f(8, 2)",
    "D glVertex2f(8, 8)",
    "D glVertex2f(2, 8)",
    "D glEnd()",
    "D glFlush()",
};

struct Writing {
    const char *name;
    std::vector<std::string> exercise, seen;
    // The difference it must show, if any: its fault, a word of it, and
    // the text of the seen call it names.
    std::optional<Fault> fault = std::nullopt;
    const char *words = "";
    const char *call = "";

    friend void PrintTo(const Writing &w, std::ostream *os) { *os << w.name; }
};

static const Writing writings[] = {
    {"VerticesAndColourInOtherForms",
     exercise_1(),
     {"D glClear(GL_COLOR_BUFFER_BIT)", "D glColor3ub(0, 0, 0)", "D glPointSize(1)", "D glMatrixMode(GL_PROJECTION)",
      "D glLoadIdentity()", "D glOrtho(-2, 2, -2, 2, -1, 1)", "D glBegin(GL_POINTS)", "D glVertex3f(-0.5, -0.5, 0)",
      "D glVertex2fv({-0.5, 0.5})", "D glVertex2d(0.5, 0.5)", "D glEnd()", "D glFinish()"}},
    {"ViewInAReshapeCallbackPointsInAnotherOrder",
     exercise_1(),
     {"R glViewport(0, 0, 500, 500)", "R glMatrixMode(GL_PROJECTION)", "R glLoadIdentity()",
      "R glOrtho(-2, 2, -2, 2, -1, 1)", "D glClearColor(0, 0, 0, 1)", "D glClear(GL_COLOR_BUFFER_BIT)",
      "D glColor3d(0, 0, 0)", "D glBegin(GL_POINTS)", "D glVertex2f(0.5, 0.5)", "D glEnd()", "D glBegin(GL_POINTS)",
      "D glVertex2f(-0.5, -0.5)", "D glVertex2f(-0.5, 0.5)", "D glEnd()", "D glFlush()"}},
    {"ViewMadeOfAScaleAndADisplayList",
     exercise_1(),
     {"- glNewList(1, GL_COMPILE)", "- glBegin(GL_POINTS)", "- glVertex2f(-1, -1)", "- glVertex2f(-1, 1)",
      "- glVertex2f(1, 1)", "- glEnd()", "- glEndList()", "- glMatrixMode(GL_PROJECTION)",
      "- glOrtho(-4, 4, -4, 4, -1, 1)", "- glMatrixMode(GL_MODELVIEW)", "- glPushMatrix()", "- glScalef(2, 2, 1)",
      "- glPopMatrix()", "D glClear(GL_COLOR_BUFFER_BIT)", "D glColor4f(0, 0, 0, 1)", "D glCallList(1)",
      "D glFlush()"}},
    {"SquareAsARectangle",
     square,
     {"- glMatrixMode(GL_PROJECTION)", "- glOrtho(0, 10, 0, 10, -1, 1)", "D glClear(GL_COLOR_BUFFER_BIT)",
      "D glColor3ub(255, 0, 0)", "D glRectf(2, 2, 8, 8)", "D glFlush()"}},
    {"SquareAsTwoTriangles",
     square,
     {"- glMatrixMode(GL_PROJECTION)", "- glOrtho(0, 10, 0, 10, -1, 1)", "D glClear(GL_COLOR_BUFFER_BIT)",
      "D glColor3fv({1, 0, 0})", "D glBegin(GL_TRIANGLES)", "D glVertex2i(2, 2)", "D glVertex2i(8, 8)",
      "D glVertex2i(2, 8)", "D glVertex2i(8, 8)", "D glVertex2i(2, 2)", "D glVertex2i(8, 2)", "D glEnd()",
      "D glFlush()"}},
    {"EachPointTwice", exercise_1(),
     changed(exercise_1(), "D glEnd()",
             {"D glVertex2f(0.5, 0.5)", "D glVertex2f(-0.5, -0.5)", "D glVertex2f(-0.5, 0.5)", "D glEnd()"})},
    {"PointsInRed", exercise_1(), changed(exercise_1(), "D glColor3f(0, 0, 0)", {"D glColor3ub(255, 0, 0)"}),
     Fault::PointColour, "drawn in red", "glColor3ub(255, 0, 0)"},
    {"BigPoints", exercise_1(),
     changed(exercise_1(), "D glClearColor(0, 0, 0, 0)", {"- glPointSize(4)", "D glClearColor(0, 0, 0, 0)"}),
     Fault::PointSize, "4 x 4", "glPointSize(4)"},
    {"FlushedBeforeTheDrawing", exercise_1(),
     changed(changed(exercise_1(), "D glFlush()", {}), "D glClear(GL_COLOR_BUFFER_BIT)",
             {"D glClear(GL_COLOR_BUFFER_BIT)", "D glFlush()"}),
     Fault::NoFlush, "glFlush is missing", "glEnd()"},
    {"ClearedToWhite", exercise_1(),
     changed(exercise_1(), "D glClearColor(0, 0, 0, 0)", {"D glClearColor(1, 1, 1, 1)"}), Fault::ClearColour,
     "cleared to white", "glClearColor(1, 1, 1, 1)"},
    {"AnotherView", exercise_1(),
     changed(exercise_1(), "D glOrtho(-2, 2, -2, 2, -1, 1)", {"D glOrtho(-1, 1, -1, 1, -1, 1)"}), Fault::View,
     "(125, 125)", "glOrtho(-1, 1, -1, 1, -1, 1)"},
    {"TheFourthCorner", exercise_1(),
     changed(exercise_1(), "D glVertex2f(0.5, 0.5)", {"D glVertex2f(0.5, 0.5)", "D glVertex2f(0.5, -0.5)"}),
     Fault::PointPlace, "an extra point at the pixel (312.5, 187.5)", "glVertex2f(0.5, -0.5)"},
    // A view of no size places nothing: the picture's checks judge it.
    {"SquareInAViewOfNoSize", square,
     changed(square, "- glOrtho(0, 10, 0, 10, -1, 1)", {"- glOrtho(0, 0, 0, 10, -1, 1)"})},
    {"SquareMoved",
     square,
     {"- glMatrixMode(GL_PROJECTION)", "- glOrtho(0, 10, 0, 10, -1, 1)", "D glClear(GL_COLOR_BUFFER_BIT)",
      "D glColor3f(1, 0, 0)", "D glRectf(3, 2, 9, 8)", "D glFlush()"},
     Fault::Frame,
     "cover 15000 pixels that the exercise's leave empty",
     "glRectf(3, 2, 9, 8)"},
    {"SquareInAnotherView",
     square,
     {"- glMatrixMode(GL_PROJECTION)", "- glOrtho(0, 20, 0, 20, -1, 1)", "D glClear(GL_COLOR_BUFFER_BIT)",
      "D glColor3f(1, 0, 0)", "D glRectf(2, 2, 8, 8)", "D glFlush()"},
     Fault::View,
     "the view is another",
     "glOrtho(0, 20, 0, 20, -1, 1)"},
    {"SquareLit",
     square,
     {"- glEnable(GL_LIGHTING)", "- glMatrixMode(GL_PROJECTION)", "- glOrtho(0, 10, 0, 10, -1, 1)",
      "D glClear(GL_COLOR_BUFFER_BIT)", "D glColor3f(1, 0, 0)", "D glRectf(2, 2, 8, 8)", "D glFlush()"},
     Fault::Frame,
     "GL_LIGHTING on",
     "glEnable(GL_LIGHTING)"},
};

class FrameEffects : public ::testing::TestWithParam<Writing> {};

TEST_P(FrameEffects, DifferOnlyWhereThePictureDoes)
{
    const Writing &w = GetParam();
    const auto exercise_calls = trace(w.exercise), seen_calls = trace(w.seen);
    const auto exercise = frame_effects(exercise_calls), seen = frame_effects(seen_calls);
    ASSERT_EQ(exercise.size(), 1U);
    ASSERT_EQ(seen.size(), 1U);
    const auto differences = frame_differences({seen[0], seen_calls}, {exercise[0], exercise_calls}, 0, true);
    if (!w.fault) {
        EXPECT_TRUE(differences.empty()) << described(differences);
        return;
    }
    ASSERT_EQ(differences.size(), 1U) << described(differences);
    EXPECT_EQ(differences[0].fault, *w.fault) << described(differences);
    EXPECT_NE(differences[0].words.find(w.words), std::string::npos) << differences[0].words;
    ASSERT_LT(differences[0].call, seen_calls.size());
    EXPECT_EQ(seen_calls[differences[0].call].text, w.call);
}

INSTANTIATE_TEST_SUITE_P(Writings, FrameEffects, ::testing::ValuesIn(writings),
                         [](const auto &info) { return std::string(info.param.name); });

// Frames are told apart by the toolkit's calls around them, and each knows
// how often the window was reshaped before it.
TEST(FrameEffectsOfATrace, CountTheFramesAndTheReshapesBeforeEach)
{
    const auto calls = trace({"D glClear(GL_COLOR_BUFFER_BIT)", "- glXMakeCurrent()", "D glClear(GL_COLOR_BUFFER_BIT)",
                              "R glViewport(0, 0, 800, 400)", "R glLoadIdentity()", "D glClear(GL_COLOR_BUFFER_BIT)",
                              "D glXSwapBuffers()"});
    const auto frames = frame_effects(calls);
    ASSERT_EQ(frames.size(), 3U);
    EXPECT_EQ(frames[0].reshapes, 1U);
    EXPECT_EQ(frames[1].reshapes, 1U);
    EXPECT_EQ(frames[2].reshapes, 2U);
    EXPECT_EQ(frames[2].end, FrameEnd::Swap);
    EXPECT_EQ(frames[0].end, FrameEnd::None);
}
