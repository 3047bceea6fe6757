/*
 * Compares the GL calls a frame issued with those it should issue, both as text such as
 * "glFlush()", and turns each mismatch into a fault, a sentence and a place. The two lists are
 * first aligned by function name; then each call left over or differing in its arguments goes to
 * one of three helpers, which choose the fault and its words. The joined sentences serve as a
 * failure message, while the list itself lets a caller record faults and find the call in the
 * program.
 */
#include "frame_difference.hpp"

#include "contract.hpp"
#include "translation.hpp"

#include <algorithm>
#include <sstream>

using harness::Fault;
using harness::format;

namespace {

// Text without a parenthesis comes back whole, since substr then runs to the end.
std::string name_of(const std::string &call)
{
    return call.substr(0, call.find('('));
}

// Gives an empty string both for a call without arguments and for text without parentheses.
std::string arguments_of(const std::string &call)
{
    const auto open = call.find('(');
    const auto close = call.rfind(')');
    return open == std::string::npos || close == std::string::npos ? "" : call.substr(open + 1, close - open - 1);
}

// The red, green and blue of a colour call, as a word where there is one.
std::string colour_of(const std::string &call)
{
    std::string rgb = arguments_of(call);
    // Looks for the third ", ", which only a colour with alpha has: in "0, 0, 0, 1" the finds give
    // 1, 4 and 7, and cutting at 7 leaves "0, 0, 0". With three components the last find gives
    // npos and nothing is cut.
    size_t at = 0;
    for (int comma = 0; comma < 3 && at != std::string::npos; ++comma)
        at = rgb.find(", ", at == 0 ? 0 : at + 2);
    if (at != std::string::npos)
        rgb.resize(at); // alpha left out
    if (rgb == "0, 0, 0")
        return _("black");
    if (rgb == "1, 1, 1")
        return _("white");
    return "(" + rgb + ")";
}

// A call that is there where `expected` belongs.
std::pair<Fault, std::string> changed(const std::string &seen, const std::string &expected)
{
    // Both calls have the same name here, so the name of one decides for both.
    const std::string name = name_of(seen);
    if (name == "glColor3f")
        return {Fault::PointColour, format(_("the points are drawn in %s (%s), not in %s"), colour_of(seen).c_str(),
                                           seen.c_str(), colour_of(expected).c_str())};
    if (name == "glClearColor")
        return {Fault::ClearColour, format(_("the window is cleared to %s (%s), not to %s"), colour_of(seen).c_str(),
                                           seen.c_str(), colour_of(expected).c_str())};
    if (name == "glVertex2f")
        return {Fault::PointPlace, format(_("a point is at (%s) where (%s) belongs"), arguments_of(seen).c_str(),
                                          arguments_of(expected).c_str())};
    if (name == "glOrtho")
        return {Fault::View, format(_("the projection is %s where %s (gluOrtho2D(-2, 2, -2, 2)) belongs"), seen.c_str(),
                                    expected.c_str())};
    return {Fault::Frame, format(_("%s where %s belongs"), seen.c_str(), expected.c_str())};
}

std::pair<Fault, std::string> extra(const std::string &call)
{
    const std::string name = name_of(call);
    if (name == "glPointSize") {
        const std::string size = arguments_of(call);
        return {Fault::PointSize,
                format(_("%s makes each point %s x %s pixels, not 1"), call.c_str(), size.c_str(), size.c_str())};
    }
    if (name == "glVertex2f")
        return {Fault::PointPlace, format(_("an extra point at (%s)"), arguments_of(call).c_str())};
    return {Fault::Frame, format(_("an extra call, %s"), call.c_str())};
}

std::pair<Fault, std::string> missing(const std::string &call)
{
    const std::string name = name_of(call);
    if (name == "glFlush")
        return {Fault::NoFlush, _("glFlush is missing at the end of the frame, so nothing reaches the screen")};
    if (name == "glLoadIdentity")
        return {Fault::NoLoadIdentity,
                _("glLoadIdentity is missing, so the projection piles up from one frame to the next")};
    if (name == "glVertex2f")
        return {Fault::PointPlace, format(_("the point at (%s) is not drawn"), arguments_of(call).c_str())};
    // Compared whole, because the words name gluOrtho2D(-2, 2, -2, 2); a glOrtho with other
    // arguments gets the general words below.
    if (call == "glOrtho(-2, 2, -2, 2, -1, 1)")
        return {Fault::View, format(_("gluOrtho2D(-2, 2, -2, 2) is missing (it reaches OpenGL as %s), so the "
                                      "projection is not the square from -2 to 2"),
                                    call.c_str())};
    return {Fault::Frame, format(_("%s is missing"), call.c_str())};
}

} // namespace

std::vector<FrameDifference> frame_differences(const std::vector<std::string> &issued,
                                               const std::vector<std::string> &expected)
{
    // The longest common run of function names lines the two up; what is
    // left over is extra, missing, or changed where both have a call.
    const size_t n = issued.size(), m = expected.size();
    // common[i][j] is the length of the longest common run, gaps allowed, of names from issued[i]
    // and expected[j] onwards. The extra row and column stay 0, for a list that has ended, and
    // filling backwards has the cells each step needs ready.
    std::vector<std::vector<size_t>> common(n + 1, std::vector<size_t>(m + 1, 0));
    for (size_t i = n; i-- > 0;)
        for (size_t j = m; j-- > 0;)
            common[i][j] = name_of(issued[i]) == name_of(expected[j]) ? common[i + 1][j + 1] + 1
                                                                      : std::max(common[i + 1][j], common[i][j + 1]);
    std::vector<FrameDifference> differences;
    const auto add = [&](const std::pair<Fault, std::string> &said, size_t at, bool after) {
        differences.push_back({said.second, said.first, at, after});
    };
    size_t i = 0, j = 0;
    // Each pass advances i, j or both, so the walk ends. Names pair in order whatever their
    // arguments: with points A, B, C expected and B, C issued, it reports A changed to B, B
    // changed to C, and C missing.
    while (i < n || j < m) {
        if (i < n && j < m && name_of(issued[i]) == name_of(expected[j])) {
            if (issued[i] != expected[j])
                add(changed(issued[i], expected[j]), i, false);
            ++i, ++j;
        } else if (i < n && (j == m || common[i + 1][j] >= common[i][j + 1])) {
            // Skipping an issued call must lose no match; a tie counts as extra first. The test of
            // j == m comes before the table is read, as there is no column m + 1.
            add(extra(issued[i]), i, false);
            ++i;
        } else {
            // Where it belongs: after the call before it, or before the first.
            add(missing(expected[j++]), i == 0 ? 0 : i - 1, i != 0);
        }
    }
    // Empty exactly when the two lists are equal. For a missing call with nothing issued, `at` is
    // 0 though no such call exists, so callers must check it against the size.
    return differences;
}

std::string describe_difference(const std::vector<std::string> &issued, const std::vector<std::string> &expected)
{
    std::ostringstream text;
    const auto differences = frame_differences(issued, expected);
    for (size_t k = 0; k < differences.size(); ++k)
        text << (k == 0 ? "" : "; ") << differences[k].words;
    return text.str();
}
