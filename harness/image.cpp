/*
 * Finds the pixels of an image that differ from a background, groups those that touch into spots,
 * and puts pixels, spots and colours into words. The scan of the whole image that lists the
 * differing pixels feeds both the grouping and the test for a window left white. The grouping's
 * result can go straight to the overload of describe that takes spots, which names their colour.
 * Nothing here changes the image.
 */
#include "image.hpp"

#include <algorithm>
#include <map>
#include <tuple>

namespace harness {

std::vector<Pixel> Image::pixels_not(Rgb background) const
{
    std::vector<Pixel> found;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (at(x, y) != background)
                found.push_back({x, y});
    // The scan goes row by row; the sort puts the list in Pixel's own order, which also settles
    // the order in which spots() finds its spots.
    std::sort(found.begin(), found.end());
    return found;
}

bool Image::any(Rgb colour) const
{
    return std::find(rows.begin(), rows.end(), colour) != rows.end();
}

std::string describe(const std::vector<Pixel> &pixels, size_t limit)
{
    std::string text = std::to_string(pixels.size()) + " pixel(s)";
    for (size_t i = 0; i < pixels.size() && i < limit; ++i)
        text += (i == 0 ? ": " : ", ") + std::string("(") + std::to_string(pixels[i].x) + ", " +
                std::to_string(pixels[i].y) + ")";
    if (pixels.size() > limit)
        text += ", ...";
    return text;
}

bool stayed_white(const Image &image)
{
    const auto whites = static_cast<size_t>(std::count(image.rows.begin(), image.rows.end(), white));
    // White must cover more than half, and every pixel that isn't black must be white. Of 100
    // pixels, 51 white and 49 black pass; 50 and 50 fail, and so does a single red one. An empty
    // image fails, as 0 > 0 is false.
    return 2 * whites > image.rows.size() && image.pixels_not(black).size() == whites;
}

std::vector<Spot> spots(const Image &image, Rgb background)
{
    std::vector<Spot> found;
    std::vector<bool> seen(image.rows.size(), false);
    const auto index = [&](int x, int y) {
        return static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x);
    };
    for (const Pixel &start : image.pixels_not(background)) {
        if (seen[index(start.x, start.y)])
            continue;
        // The pixel count starts at 0 because the loop counts the start pixel too. The colour is
        // the start pixel's alone: neighbours join whatever their colour, as long as it isn't the
        // background.
        Spot spot{start, 1, 1, 0, image.at(start.x, start.y)};
        int right = start.x, top = start.y;
        std::vector<Pixel> todo = {start};
        seen[index(start.x, start.y)] = true;
        while (!todo.empty()) {
            const Pixel p = todo.back();
            todo.pop_back();
            ++spot.pixels;
            spot.corner = {std::min(spot.corner.x, p.x), std::min(spot.corner.y, p.y)};
            right = std::max(right, p.x);
            top = std::max(top, p.y);
            // Only the four side neighbours join, so pixels that touch at a corner make separate
            // spots.
            for (const Pixel n : {Pixel{p.x - 1, p.y}, Pixel{p.x + 1, p.y}, Pixel{p.x, p.y - 1}, Pixel{p.x, p.y + 1}}) {
                if (n.x < 0 || n.y < 0 || n.x >= image.width || n.y >= image.height || seen[index(n.x, n.y)] ||
                    image.at(n.x, n.y) == background)
                    continue;
                // Marked when queued, not when taken out, so that a pixel with two neighbours in
                // the spot is queued and counted once.
                seen[index(n.x, n.y)] = true;
                todo.push_back(n);
            }
        }
        // Both edges are inside the spot, hence the 1: columns 3 to 5 give a width of 3.
        spot.width = right - spot.corner.x + 1;
        spot.height = top - spot.corner.y + 1;
        found.push_back(spot);
    }
    return found;
}

std::string colour_name(Rgb colour)
{
    static const std::map<std::tuple<int, int, int>, const char *> names = {
        {{0, 0, 0}, "black"},  {{255, 255, 255}, "white"}, {{255, 0, 0}, "red"},    {{0, 255, 0}, "green"},
        {{0, 0, 255}, "blue"}, {{255, 255, 0}, "yellow"},  {{0, 255, 255}, "cyan"}, {{255, 0, 255}, "magenta"}};
    const auto name = names.find({colour.r, colour.g, colour.b});
    if (name != names.end())
        return name->second;
    return "(" + std::to_string(colour.r) + ", " + std::to_string(colour.g) + ", " + std::to_string(colour.b) + ")";
}

std::string describe(const std::vector<Spot> &found)
{
    if (found.empty())
        return "nothing";
    const Spot &first = found.front();
    // A spot that fills its box has as many pixels as width times height. An L of 3 pixels in a 2
    // x 2 box doesn't, so even alone it is called a patch.
    const bool alike = std::all_of(found.begin(), found.end(), [&](const Spot &s) {
        return s.width == first.width && s.height == first.height && s.colour == first.colour &&
               s.pixels == s.width * s.height;
    });
    std::string text;
    if (alike) {
        const bool dots = first.width == 1 && first.height == 1;
        const std::string shape = dots ? "dot" : first.width == first.height ? "square" : "rectangle";
        text = std::to_string(found.size()) + " " + colour_name(first.colour) + " " + shape +
               (found.size() > 1 ? "s" : "");
        if (!dots)
            text += " of " + std::to_string(first.width) + " x " + std::to_string(first.height) + " pixels";
    } else {
        text = std::to_string(found.size()) + " patch" + (found.size() > 1 ? "es" : "") + " of colour";
    }
    constexpr size_t listed = 5;
    for (size_t i = 0; i < found.size() && i < listed; ++i)
        text += (i == 0 ? " at (" : ", (") + std::to_string(found[i].corner.x) + ", " +
                std::to_string(found[i].corner.y) + ")";
    if (found.size() > listed)
        text += ", ...";
    return text;
}

} // namespace harness
