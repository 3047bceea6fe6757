// A snapshot of a window's pixels, addressed the way OpenGL counts them:
// x from the left, y from the bottom.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace harness {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Rgb &o) const { return !(*this == o); }
};

constexpr Rgb black{0, 0, 0};
constexpr Rgb white{255, 255, 255};

struct Pixel {
    int x, y;
    bool operator==(const Pixel &o) const { return x == o.x && y == o.y; }
    bool operator<(const Pixel &o) const { return std::make_pair(x, y) < std::make_pair(o.x, o.y); }
};

struct Image {
    int width = 0, height = 0;
    std::vector<Rgb> rows; // top row first, as X stores it

    Rgb at(int x, int y) const
    {
        return rows[static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
    // Every pixel whose colour differs from `background`, sorted.
    std::vector<Pixel> pixels_not(Rgb background) const;
    bool all(Rgb colour) const { return pixels_not(colour).empty(); }
    bool any(Rgb colour) const;
};

std::string describe(const std::vector<Pixel> &pixels, size_t limit = 10);

// Whether a window shows mostly the white of the X root, and otherwise only
// black: no frame arrived. (The row and column off screen may read otherwise.)
bool stayed_white(const Image &image);

// A patch of touching pixels that differ from the background, as a person
// would see a dot or a square.
struct Spot {
    Pixel corner;      // bottom left of the patch's bounding box
    int width, height; // of that box
    int pixels;        // how many of its pixels differ
    Rgb colour;        // of its first pixel
};

std::vector<Spot> spots(const Image &image, Rgb background);
// "white", "black", ... or "(R, G, B)": as it describes the window, and
// as it describes `count` dots, squares or rectangles, for the languages
// whose colours agree with their nouns.
std::string colour_of_window(Rgb colour);
std::string colour_of_spots(Rgb colour, size_t count);
// What the spots look like, e.g. "3 white squares of 4 x 4 pixels at
// (186, 186), (186, 311), (311, 311)".
std::string describe(const std::vector<Spot> &found);
// Of a window that is not all `expected`: "the window is not black all
// over: 3 white dots at ... (3 of its 500 x 500 pixels)".
std::string not_all(const Image &image, Rgb expected);

} // namespace harness
