#include "fill_shape.hpp"

#include "translation.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <numeric>

// The corners of the shapes, in the window, each once.
static std::vector<std::array<double, 2>> corners(const std::vector<const Primitive *> &fills)
{
    std::vector<std::array<double, 2>> all;
    for (const Primitive *p : fills)
        std::transform(p->vertices.begin(), p->vertices.end(), std::back_inserter(all), [](const DrawnVertex &v) {
            return std::array<double, 2>{std::round(v.x), std::round(v.y)};
        });
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
}

std::string of_the_shapes(const std::vector<const Primitive *> &fills)
{
    const size_t triangles = std::accumulate(fills.begin(), fills.end(), size_t{0},
                                             [](size_t n, const Primitive *p) { return n + p->vertices.size() / 3; });
    const auto c = corners(fills);
    if (triangles == 1 && c.size() == 3)
        return _("of the triangle");
    // Two triangles over four corners, upright: (x0, y0), (x0, y1), (x1, y0), (x1, y1) in order.
    if (triangles == 2 && c.size() == 4 && c[0][0] == c[1][0] && c[2][0] == c[3][0] && c[0][1] == c[2][1] &&
        c[1][1] == c[3][1]) {
        const double width = c[2][0] - c[0][0], height = c[1][1] - c[0][1];
        return std::abs(width - height) <= 1 ? _("of the square") : _("of the rectangle");
    }
    return _("of the filled shapes");
}
