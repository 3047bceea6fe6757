#include "drawn_words.hpp"

#include "language.hpp"

#include <algorithm>

using namespace harness;

namespace conform {

std::string drawn_words(std::vector<Spot> drawn, const Image *own)
{
    const auto seen = own != nullptr ? spots(*own, black) : std::vector<Spot>{};
    std::vector<Rgb> colours;
    for (const auto &spot : seen)
        if (std::find(colours.begin(), colours.end(), spot.colour) == colours.end())
            colours.push_back(spot.colour);
    // Nothing on its own black: it draws them black, as the exercise's does.
    if (own != nullptr && colours.empty())
        colours.push_back(black);
    // The same patches, in one colour: theirs. (One that fills the window
    // is a background, not the points' colour.)
    if (colours.size() == 1 && (seen.empty() || seen.size() == drawn.size())) {
        for (auto &spot : drawn)
            spot.colour = colours.front();
        return describe(drawn);
    }
    if (colours.empty()) {
        // TRANSLATORS: the points found, e.g. "3 white dots at (1, 2), ...",
        // where the checker turned the program's drawing colour white.
        return format(_("%s (made white to be seen)"), describe(drawn).c_str());
    }
    constexpr size_t named = 5;
    std::string names;
    for (size_t i = 0; i < colours.size() && i < named; ++i)
        names.append(i == 0 ? "" : ", ").append(colour_of_spots(colours[i], 1));
    if (colours.size() > named)
        names += ", ...";
    // TRANSLATORS: the points found, made white, then the colours that the
    // program's own frame shows: "3 white dots at (1, 2), ... (made white to
    // be seen; in its own frame: red, green)".
    return format(_("%s (made white to be seen; in its own frame: %s)"), describe(drawn).c_str(), names.c_str());
}

} // namespace conform
