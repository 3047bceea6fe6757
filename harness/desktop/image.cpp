/*
 * Searches a snapshot for what differs from a background and puts the result into translated
 * words. pixels_not is the base: stayed_white counts its list, and spots grows that list into
 * patches of touching pixels, which describe then words. Positions go through Image::at, so y
 * counts from the bottom, while plain searches and counts of a colour scan the rows directly,
 * where position does not matter.
 */
#include "image.hpp"

#include "translation.hpp"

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
    // The scan runs row by row, but Pixel compares x before y, so (0, 5) sorts before (1, 0). This
    // order also decides the pixel from which spots starts each patch.
    std::sort(found.begin(), found.end());
    return found;
}

bool Image::any(Rgb colour) const
{
    return std::find(rows.begin(), rows.end(), colour) != rows.end();
}

std::string describe(const std::vector<Pixel> &pixels, size_t limit)
{
    std::string text = format(ngettext("%zu pixel", "%zu pixels", pixels.size()), pixels.size());
    for (size_t i = 0; i < pixels.size() && i < limit; ++i)
        text += format(i == 0 ? ": (%d, %d)" : ", (%d, %d)", pixels[i].x, pixels[i].y);
    if (pixels.size() > limit)
        text += ", ...";
    return text;
}

bool stayed_white(const Image &image)
{
    const auto whites = static_cast<size_t>(std::count(image.rows.begin(), image.rows.end(), white));
    // With black as the background, the second test holds only if every pixel that is not black is
    // white. Of 10 pixels, 6 white and 4 black pass (12 > 10, 6 == 6); turn one black pixel red
    // and 7 != 6 fails. Exactly half white, or an empty image, gives false.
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
        // The pixel count starts at 0 because the loop below counts the start pixel too. The
        // colour stays that of the start, even if the patch takes in other colours.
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
            // Only side neighbours join a patch, so two pixels that meet at a corner become two
            // spots.
            for (const Pixel n : {Pixel{p.x - 1, p.y}, Pixel{p.x + 1, p.y}, Pixel{p.x, p.y - 1}, Pixel{p.x, p.y + 1}}) {
                // The bounds tests must come first: neither index nor at checks its arguments.
                if (n.x < 0 || n.y < 0 || n.x >= image.width || n.y >= image.height || seen[index(n.x, n.y)] ||
                    image.at(n.x, n.y) == background)
                    continue;
                // Marked when queued, not when taken out, so a pixel reached from two sides is
                // counted once.
                seen[index(n.x, n.y)] = true;
                todo.push_back(n);
            }
        }
        // Both edge columns belong to the box: 186 to 189 gives 189 - 186 + 1 = 4.
        spot.width = right - spot.corner.x + 1;
        spot.height = top - spot.corner.y + 1;
        found.push_back(spot);
    }
    return found;
}

std::string colour_name(Rgb colour)
{
    static const std::map<std::tuple<int, int, int>, const char *> names = {
        {{0, 0, 0}, N_("black")},    {{255, 255, 255}, N_("white")}, {{255, 0, 0}, N_("red")},
        {{0, 255, 0}, N_("green")},  {{0, 0, 255}, N_("blue")},      {{255, 255, 0}, N_("yellow")},
        {{0, 255, 255}, N_("cyan")}, {{255, 0, 255}, N_("magenta")}};
    const auto name = names.find({colour.r, colour.g, colour.b});
    // Translated at each lookup, so the static table does not fix the language at first use.
    if (name != names.end())
        return _(name->second);
    return "(" + std::to_string(colour.r) + ", " + std::to_string(colour.g) + ", " + std::to_string(colour.b) + ")";
}

std::string describe(const std::vector<Spot> &found)
{
    if (found.empty())
        return _("nothing");
    const Spot &first = found.front();
    const bool alike = std::all_of(found.begin(), found.end(), [&](const Spot &s) {
        // The last test asks for a full box: an L of 3 pixels in a 2 x 2 box has 3 != 4, so the
        // list is worded as patches.
        return s.width == first.width && s.height == first.height && s.colour == first.colour &&
               s.pixels == s.width * s.height;
    });
    std::string text;
    if (alike) {
        const auto n = found.size();
        const std::string colour = colour_name(first.colour);
        if (first.width == 1 && first.height == 1)
            // TRANSLATORS: a count, then a colour: "3 white dots".
            text = format(ngettext("%zu %s dot", "%zu %s dots", n), n, colour.c_str());
        else if (first.width == first.height)
            // TRANSLATORS: "3 white squares of 2 x 2 pixels".
            text = format(ngettext("%zu %s square of %d x %d pixels", "%zu %s squares of %d x %d pixels", n), n,
                          colour.c_str(), first.width, first.height);
        else
            text = format(ngettext("%zu %s rectangle of %d x %d pixels", "%zu %s rectangles of %d x %d pixels", n), n,
                          colour.c_str(), first.width, first.height);
    } else {
        text = format(ngettext("%zu patch of colour", "%zu patches of colour", found.size()), found.size());
    }
    constexpr size_t listed = 5;
    for (size_t i = 0; i < found.size() && i < listed; ++i)
        // TRANSLATORS: where the first spot is: " at (10, 20)".
        text += i == 0 ? format(_(" at (%d, %d)"), found[i].corner.x, found[i].corner.y)
                       : format(", (%d, %d)", found[i].corner.x, found[i].corner.y);
    if (found.size() > listed)
        text += ", ...";
    return text;
}

} // namespace harness
