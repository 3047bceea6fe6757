/*
 * Searches a captured image for pixels by colour and puts a list of pixels into words, cut to a
 * length that suits a message.
 */
#include "image.hpp"

#include <algorithm>

namespace harness {

std::vector<Pixel> Image::pixels_not(Rgb background) const
{
    std::vector<Pixel> found;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (at(x, y) != background)
                found.push_back({x, y});
    std::sort(found.begin(), found.end());
    return found;
}

bool Image::any(Rgb colour) const
{
    return std::find(rows.begin(), rows.end(), colour) != rows.end();
}

// Given three pixels and a limit of 2: "3 pixel(s): (1, 2), (3, 4), ...". The count is of all of
// them, not just those listed.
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

} // namespace harness
