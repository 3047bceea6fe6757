#include "reference.hpp"

#include "contract.hpp"
#include "frame_effect.hpp"
#include "png_file.hpp"
#include "translation.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

namespace fs = std::filesystem;

namespace reference {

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
    // The cast is needed because isalnum() is undefined for a negative char.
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

// The record's file of that name and suffix, whole; none where there is none.
static std::optional<std::string> contents(const std::string &name, const char *suffix)
{
    if (folder().empty())
        return std::nullopt;
    std::ifstream in(path_of(name, suffix));
    if (!in)
        return std::nullopt;
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

std::optional<std::string> text(const std::string &name)
{
    return contents(name, ".txt");
}

std::string picture_path(const std::string &name)
{
    return folder().empty() ? "" : path_of(name, ".png");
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
    // An absent text counts as 0, and so does one that holds no number.
    std::istringstream declared(text("tolerance").value_or("0"));
    int channel = 0;
    declared >> channel;
    return channel;
}

// Whether two colours are the same, within the exercise's tolerance.
static bool alike(harness::Rgb a, harness::Rgb b, int allowed)
{
    // Each channel is judged alone: with 2 allowed, 10 and 12 are alike, 10 and 13 are not.
    const auto near = [allowed](std::uint8_t x, std::uint8_t y) { return std::abs(int(x) - int(y)) <= allowed; };
    return near(a.r, b.r) && near(a.g, b.g) && near(a.b, b.b);
}

size_t pixels_differing(const harness::Image &image, const harness::Image &expected)
{
    // Past this test, one index means the same place in both pictures.
    if (image.width != expected.width || image.height != expected.height)
        return image.rows.size();
    const int allowed = tolerance();
    size_t differ = 0;
    for (size_t i = 0; i < image.rows.size(); ++i)
        differ += alike(image.rows[i], expected.rows[i], allowed) ? 0 : 1;
    return differ;
}

// A picture's ground: the colour of its four corners, where they agree
// (a shape can cover most of the window); else what most of it shows.
static harness::Rgb ground_of(const harness::Image &image)
{
    const auto corner = image.rows.front();
    const size_t w = static_cast<size_t>(image.width), last = image.rows.size() - 1;
    if (image.rows[w - 1] == corner && image.rows[last - w + 1] == corner && image.rows[last] == corner)
        return corner;
    std::unordered_map<std::uint32_t, size_t> count;
    std::uint32_t most = 0;
    size_t most_count = 0;
    for (const auto &p : image.rows) {
        const std::uint32_t key = std::uint32_t{p.r} << 16U | std::uint32_t{p.g} << 8U | p.b;
        if (++count[key] > most_count)
            most = key, most_count = count[key];
    }
    return {static_cast<std::uint8_t>(most >> 16U), static_cast<std::uint8_t>(most >> 8U),
            static_cast<std::uint8_t>(most)};
}

size_t shape_pixels_differing(const harness::Image &image, const harness::Image &expected)
{
    if (image.width != expected.width || image.height != expected.height)
        return image.rows.size();
    const int allowed = tolerance();
    const harness::Rgb mine = ground_of(image), theirs = ground_of(expected);
    size_t differ = 0;
    for (size_t i = 0; i < image.rows.size(); ++i)
        differ += alike(image.rows[i], mine, allowed) == alike(expected.rows[i], theirs, allowed) ? 0 : 1;
    return differ;
}

harness::Image difference(const harness::Image &image, const harness::Image &expected)
{
    const int allowed = tolerance();
    harness::Image shown = image;
    for (size_t i = 0; i < shown.rows.size(); ++i) {
        auto &p = shown.rows[i];
        // Dimmed channels reach at most 85, so the full red stands out.
        p = !alike(p, expected.rows[i], allowed)
                ? harness::Rgb{255, 0, 0}
                : harness::Rgb{static_cast<std::uint8_t>(p.r / 3), static_cast<std::uint8_t>(p.g / 3),
                               static_cast<std::uint8_t>(p.b / 3)};
    }
    return shown;
}

bool matches(const std::string &moment, const harness::Image &image)
{
    if (folder().empty())
        return image.all(harness::black);
    const auto expected = picture(moment);
    if (!expected || expected->rows.empty())
        return false;
    // A reference of one colour is matched exactly: neither the tolerance nor the size counts
    // here.
    if (expected->all(expected->rows.front()))
        return image.all(expected->rows.front());
    return pixels_differing(image, *expected) == 0;
}

std::string title()
{
    return harness::recorded_scene(folder()).title;
}

int width()
{
    return harness::recorded_scene(folder()).width;
}

int height()
{
    return harness::recorded_scene(folder()).height;
}

// A line of the record for each call: whether the display callback made
// it ('D'), a reshape ('R'), apitrace added it ('F') or anything else did
// ('-'), then its text.
void record_trace(const std::vector<TracedCall> &calls, const std::string &name)
{
    std::string lines;
    for (const auto &call : calls) {
        std::string one_line = call.text;
        std::replace(one_line.begin(), one_line.end(), '\n', ' ');
        const MadeIn where = made_in(call);
        lines += where == MadeIn::Display ? "D " : where == MadeIn::Reshape ? "R " : call.fake ? "F " : "- ";
        lines += one_line + "\n";
    }
    record(name, lines);
}

std::vector<TracedCall> recorded_trace(const std::string &name)
{
    std::vector<TracedCall> calls;
    std::istringstream lines(text(name).value_or(""));
    for (std::string line; std::getline(lines, line);)
        if (line.size() > 2) {
            calls.push_back(traced(line.substr(2), line[0] == 'D'   ? MadeIn::Display
                                                   : line[0] == 'R' ? MadeIn::Reshape
                                                                    : MadeIn::Elsewhere));
            calls.back().fake = line[0] == 'F';
        }
    return calls;
}

std::vector<TracedCall> trace()
{
    if (text("calls"))
        return recorded_trace("calls");
    return exercise_1_trace();
}

std::vector<TracedCall> exercise_1_trace(int width, int height)
{
    std::vector<TracedCall> calls;
    // As freeglut sets the viewport for each size, and main.cpp draws.
    const std::vector<std::string> frame{harness::exercise_1_frame.begin(), harness::exercise_1_frame.end()};
    for (const auto &[w, h] : {std::pair{width, height}, {800, 400}}) {
        const std::string viewport = "glViewport(0, 0, " + std::to_string(w) + ", " + std::to_string(h) + ")";
        calls.push_back(traced(viewport, MadeIn::Reshape));
        std::transform(frame.begin(), frame.end(), std::back_inserter(calls),
                       [](const std::string &call) { return traced(call, MadeIn::Display); });
    }
    return calls;
}

std::optional<std::pair<int, int>> position()
{
    std::istringstream asked(text("position").value_or(""));
    int x = 0, y = 0;
    // Both numbers must parse: "40" alone gives no position.
    if (asked >> x >> y)
        return std::pair(x, y);
    return std::nullopt;
}

std::pair<int, int> placed_by_geometry(int x, int y, bool &own)
{
    // The whole text must be "0", which works as record() adds no newline. Requiring a position as
    // well makes the dereference below valid.
    own = text("geometry_places") == "0" && position();
    return own ? *position() : std::pair(x, y);
}

std::optional<harness::ExerciseInput> input()
{
    const auto recorded = contents("input", ".json");
    if (!recorded)
        return std::nullopt;
    std::string error;
    auto parsed = harness::parse_input(*recorded, error);
    if (!parsed)
        throw std::runtime_error("the record's input.json: " + error);
    return parsed;
}

std::optional<std::string> left_out(const std::string &name)
{
    return text(name + "-left_out");
}

bool animated()
{
    // An absent text compares unequal, so it means not animated.
    return text("animated") == "1";
}

bool clock_driven()
{
    return text("clock") == "1";
}

bool busy()
{
    return text("busy") == "1";
}

bool idle_function()
{
    return text("idle") == "1";
}

std::string moment_name(long ms)
{
    return "Moment-" + std::to_string(ms);
}

std::string moment_words(long ms)
{
    return harness::format(_("%s s"), harness::driven_clock::seconds(ms).c_str());
}

bool is_exercise_1()
{
    return harness::is_exercise_1(harness::recorded_scene(folder()));
}

} // namespace reference
