#include "image.hpp"

#include "translation.hpp"

#include <algorithm>
#include <iterator>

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

namespace {

// A colour's words, which other languages make agree with what has it: the
// window ("preta") or counted dots, squares and rectangles ("pretos").
struct ColourWords {
    Rgb colour;
    const char *of_window;
    const char *of_spots;
};

const ColourWords colour_words[] = {
    // TRANSLATORS: a colour as it describes the window, "the window is not
    // black all over" (msgctxt "window"), or counted dots, squares or
    // rectangles, "3 black dots" (msgctxt "spots"), in the noun's number.
    {{0, 0, 0}, NC_("window", "black"), NNC_("spots", "black", "black")},
    {{255, 255, 255}, NC_("window", "white"), NNC_("spots", "white", "white")},
    {{255, 0, 0}, NC_("window", "red"), NNC_("spots", "red", "red")},
    {{0, 255, 0}, NC_("window", "green"), NNC_("spots", "green", "green")},
    {{0, 0, 255}, NC_("window", "blue"), NNC_("spots", "blue", "blue")},
    {{255, 255, 0}, NC_("window", "yellow"), NNC_("spots", "yellow", "yellow")},
    {{0, 255, 255}, NC_("window", "cyan"), NNC_("spots", "cyan", "cyan")},
    {{255, 0, 255}, NC_("window", "magenta"), NNC_("spots", "magenta", "magenta")},
};

const ColourWords *words_of(Rgb colour)
{
    const auto *found = std::find_if(std::begin(colour_words), std::end(colour_words),
                                     [&](const ColourWords &w) { return w.colour == colour; });
    return found != std::end(colour_words) ? found : nullptr;
}

} // namespace

std::string colour_of_window(Rgb colour)
{
    if (const ColourWords *words = words_of(colour))
        return pgettext("window", words->of_window);
    // TRANSLATORS: a colour with no name, as it describes the window.
    return format(pgettext("window", "(%d, %d, %d)"), colour.r, colour.g, colour.b);
}

std::string colour_of_spots(Rgb colour, size_t count)
{
    if (const ColourWords *words = words_of(colour))
        return npgettext("spots", words->of_spots, words->of_spots, count);
    // TRANSLATORS: a colour with no name, of counted dots, squares or rectangles.
    return format(npgettext("spots", "(%d, %d, %d)", "(%d, %d, %d)", count), colour.r, colour.g, colour.b);
}

std::string not_all(const Image &image, Rgb expected)
{
    // TRANSLATORS: a colour, then what is seen instead, e.g. "3 white dots at (1, 2), ...".
    return format(_("the window is not %s all over: %s (%zu of its %d x %d pixels)"),
                  colour_of_window(expected).c_str(), describe(spots(image, expected)).c_str(),
                  image.pixels_not(expected).size(), image.width, image.height);
}

std::string describe(const std::vector<Spot> &found)
{
    if (found.empty())
        return _("nothing");
    const Spot &first = found.front();
    const bool alike = std::all_of(found.begin(), found.end(), [&](const Spot &s) {
        return s.width == first.width && s.height == first.height && s.colour == first.colour &&
               s.pixels == s.width * s.height;
    });
    std::string text;
    if (alike) {
        const auto n = found.size();
        const std::string colour = colour_of_spots(first.colour, n);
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
