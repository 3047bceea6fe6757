#include "frame_difference.hpp"

#include <algorithm>
#include <sstream>

namespace {

std::string name_of(const std::string &call)
{
    return call.substr(0, call.find('('));
}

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
    size_t at = 0;
    for (int comma = 0; comma < 3 && at != std::string::npos; ++comma)
        at = rgb.find(", ", at == 0 ? 0 : at + 2);
    if (at != std::string::npos)
        rgb.resize(at); // alpha left out
    if (rgb == "0, 0, 0")
        return "black";
    if (rgb == "1, 1, 1")
        return "white";
    return "(" + rgb + ")";
}

// A call that is there where `expected` belongs.
std::string changed(const std::string &seen, const std::string &expected)
{
    const std::string name = name_of(seen);
    if (name == "glColor3f")
        return "the points are drawn in " + colour_of(seen) + " (" + seen + "), not in " + colour_of(expected);
    if (name == "glClearColor")
        return "the window is cleared to " + colour_of(seen) + " (" + seen + "), not to " + colour_of(expected);
    if (name == "glVertex2f")
        return "a point is at (" + arguments_of(seen) + ") where (" + arguments_of(expected) + ") belongs";
    if (name == "glOrtho")
        return "the view is " + seen + " where " + expected + " (gluOrtho2D(-2, 2, -2, 2)) belongs";
    return seen + " where " + expected + " belongs";
}

std::string extra(const std::string &call)
{
    const std::string name = name_of(call);
    if (name == "glPointSize") {
        const std::string size = arguments_of(call);
        return call + " makes each point " + size + " x " + size + " pixels, not 1";
    }
    if (name == "glVertex2f")
        return "an extra point at (" + arguments_of(call) + ")";
    return "an extra call, " + call;
}

std::string missing(const std::string &call)
{
    const std::string name = name_of(call);
    if (name == "glFlush")
        return "glFlush is missing at the end of the frame, so nothing reaches the screen";
    if (name == "glLoadIdentity")
        return "glLoadIdentity is missing, so the projection piles up from one frame to the next";
    if (name == "glVertex2f")
        return "the point at (" + arguments_of(call) + ") is not drawn";
    if (call == "glOrtho(-2, 2, -2, 2, -1, 1)")
        return "gluOrtho2D(-2, 2, -2, 2) is missing (it reaches OpenGL as " + call +
               "), so the view is not the "
               "square from -2 to 2";
    return call + " is missing";
}

} // namespace

std::string describe_difference(const std::vector<std::string> &issued, const std::vector<std::string> &expected)
{
    // The longest common run of function names lines the two up; what is
    // left over is extra, missing, or changed where both have a call.
    const size_t n = issued.size(), m = expected.size();
    std::vector<std::vector<size_t>> common(n + 1, std::vector<size_t>(m + 1, 0));
    for (size_t i = n; i-- > 0;)
        for (size_t j = m; j-- > 0;)
            common[i][j] = name_of(issued[i]) == name_of(expected[j]) ? common[i + 1][j + 1] + 1
                                                                      : std::max(common[i + 1][j], common[i][j + 1]);
    std::vector<std::string> differences;
    size_t i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && name_of(issued[i]) == name_of(expected[j])) {
            if (issued[i] != expected[j])
                differences.push_back(changed(issued[i], expected[j]));
            ++i, ++j;
        } else if (i < n && (j == m || common[i + 1][j] >= common[i][j + 1])) {
            differences.push_back(extra(issued[i++]));
        } else {
            differences.push_back(missing(expected[j++]));
        }
    }
    std::ostringstream text;
    for (size_t k = 0; k < differences.size(); ++k)
        text << (k == 0 ? "" : "; ") << differences[k];
    return text.str();
}
