#include "reference.hpp"

#include "contract.hpp"
#include "png_file.hpp"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace reference {

// One display call of Exercise 1. gluOrtho2D reaches libGL as glOrtho with
// near -1, far 1.
const std::vector<std::string> &exercise_1_frame()
{
    static const std::vector<std::string> calls = {
        "glClearColor(0, 0, 0, 0)",
        "glClear(GL_COLOR_BUFFER_BIT)",
        "glColor3f(0, 0, 0)",
        "glMatrixMode(GL_PROJECTION)",
        "glLoadIdentity()",
        "glOrtho(-2, 2, -2, 2, -1, 1)",
        "glBegin(GL_POINTS)",
        "glVertex2f(-0.5, -0.5)",
        "glVertex2f(-0.5, 0.5)",
        "glVertex2f(0.5, 0.5)",
        "glEnd()",
        "glFlush()",
    };
    return calls;
}

std::string folder()
{
    const char *given = std::getenv(harness::variable::reference);
    return given != nullptr ? given : "";
}

// Names are the recorder's own, of letters, digits, '-' and '_': never a
// path out of the folder.
static std::string path_of(const std::string &name, const char *suffix)
{
    if (folder().empty())
        throw std::logic_error("no reference to record or read");
    for (const char c : name)
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '-' && c != '_')
            throw std::invalid_argument("not a name of the record: " + name);
    return folder() + "/" + name + suffix;
}

void record(const std::string &name, const std::string &text)
{
    std::ofstream(path_of(name, ".txt")) << text;
}

void record(const std::string &name, const harness::Image &picture)
{
    std::string error;
    if (!harness::write_png(picture, path_of(name, ".png"), error))
        throw std::runtime_error(error);
}

std::optional<std::string> text(const std::string &name)
{
    if (folder().empty())
        return std::nullopt;
    std::ifstream in(path_of(name, ".txt"));
    if (!in)
        return std::nullopt;
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

std::string picture_path(const std::string &name)
{
    return folder().empty() ? "" : path_of(name, ".png");
}

std::string shown_picture_path(const std::string &name)
{
    return (fs::path(folder()).filename() / (name + ".png")).string();
}

std::optional<harness::Image> picture(const std::string &name)
{
    if (folder().empty() || !fs::exists(picture_path(name)))
        return std::nullopt;
    std::string error;
    return harness::read_png(picture_path(name), error);
}

int tolerance()
{
    std::istringstream declared(text("tolerance").value_or("0"));
    int channel = 0;
    declared >> channel;
    return channel;
}

size_t pixels_differing(const harness::Image &image, const harness::Image &expected)
{
    if (image.width != expected.width || image.height != expected.height)
        return image.rows.size();
    const int allowed = tolerance();
    const auto far = [allowed](std::uint8_t a, std::uint8_t b) { return std::abs(int(a) - int(b)) > allowed; };
    size_t differ = 0;
    for (size_t i = 0; i < image.rows.size(); ++i) {
        const harness::Rgb &a = image.rows[i], &b = expected.rows[i];
        differ += far(a.r, b.r) || far(a.g, b.g) || far(a.b, b.b) ? 1 : 0;
    }
    return differ;
}

bool matches(const std::string &moment, const harness::Image &image)
{
    if (folder().empty())
        return image.all(harness::black);
    const auto expected = picture(moment);
    if (!expected || expected->rows.empty())
        return false;
    if (expected->all(expected->rows.front()))
        return image.all(expected->rows.front());
    return pixels_differing(image, *expected) == 0;
}

std::string title()
{
    return text("title").value_or(harness::window_title);
}

static std::pair<int, int> size()
{
    std::istringstream seen(text("size").value_or(""));
    std::pair<int, int> size{harness::window_width, harness::window_height};
    seen >> size.first >> size.second;
    return size;
}

int width()
{
    return size().first;
}

int height()
{
    return size().second;
}

std::vector<std::string> frame()
{
    const auto seen = text("frame");
    if (!seen)
        return exercise_1_frame();
    std::vector<std::string> calls;
    std::istringstream lines(*seen);
    for (std::string line; std::getline(lines, line);)
        calls.push_back(line);
    return calls;
}

bool animated()
{
    return text("animated") == "1";
}

bool is_exercise_1()
{
    return title() == harness::window_title && width() == harness::window_width && height() == harness::window_height &&
           frame() == exercise_1_frame();
}

} // namespace reference
