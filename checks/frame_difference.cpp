#include "frame_difference.hpp"
#include "fill_shape.hpp"

#include "translation.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>

using harness::Fault;
using harness::format;

namespace {

// Positions within half a pixel are the same.
constexpr double same_place = 0.5;

// A colour as the window holds it, 8 bits a channel.
using Rgb8 = std::array<int, 3>;

Rgb8 stored(const Rgba &c)
{
    const auto level = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return {level(c.r), level(c.g), level(c.b)};
}

bool alike(const Rgb8 &a, const Rgb8 &b, int tolerance)
{
    for (size_t i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > tolerance)
            return false;
    return true;
}

// The colours a person names; any other by its levels.
const std::pair<Rgb8, const char *> named_colours[] = {
    {{0, 0, 0}, N_("black")},    {{255, 255, 255}, N_("white")}, {{255, 0, 0}, N_("red")},
    {{0, 255, 0}, N_("green")},  {{0, 0, 255}, N_("blue")},      {{255, 255, 0}, N_("yellow")},
    {{0, 255, 255}, N_("cyan")}, {{255, 0, 255}, N_("magenta")},
};

std::string colour_name(const Rgb8 &c)
{
    const auto *named =
        std::find_if(std::begin(named_colours), std::end(named_colours), [&](const auto &n) { return n.first == c; });
    return named != std::end(named_colours) ? _(named->second) : format("(%d, %d, %d)", c[0], c[1], c[2]);
}

std::string number(double v)
{
    std::ostringstream out;
    out << std::round(v * 100) / 100;
    return out.str();
}

std::string pixel(double x, double y)
{
    return "(" + number(x) + ", " + number(y) + ")";
}

std::string list(const std::vector<std::string> &items)
{
    std::string text;
    for (size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : i + 1 == items.size() ? _(" and ") : ", ") + items[i];
    return text;
}

struct Frame {
    const TracedFrame &traced;

    // The call's text, as the program made it, or "" for none.
    std::string text(size_t call) const
    {
        return call < traced.calls.size() ? without_addresses(traced.calls[call].text) : "";
    }
    // " (CALL)", or nothing.
    std::string in_brackets(size_t call) const
    {
        const std::string t = text(call);
        return t.empty() ? "" : " (" + t + ")";
    }
    // The primitives that the last clear leaves on screen.
    std::vector<const Primitive *> shown(Shape shape) const
    {
        std::vector<const Primitive *> out;
        const auto &e = traced.effect;
        for (size_t i = 0; i < e.primitives.size(); ++i)
            if (e.after_clears[i] == e.clears.size() && e.primitives[i].shape == shape)
                out.push_back(&e.primitives[i]);
        return out;
    }
    const Clear *last_clear() const { return traced.effect.clears.empty() ? nullptr : &traced.effect.clears.back(); }
};

struct Differences {
    std::vector<FrameDifference> list;
    void add(Fault fault, std::string words, size_t call, bool after = false)
    {
        list.push_back({std::move(words), fault, call, after});
    }
};

void compare_clears(const Frame &seen, const Frame &expected, int tolerance, Differences &d)
{
    const Clear *s = seen.last_clear(), *e = expected.last_clear();
    if (e == nullptr && s == nullptr)
        return;
    if (s == nullptr) {
        d.add(Fault::Frame,
              format(_("the frame never clears the window (glClear(GL_COLOR_BUFFER_BIT)), so it draws over what was "
                       "there; the exercise's clears it to %s"),
                     colour_name(stored(e->colour)).c_str()),
              no_call);
        return;
    }
    if (e == nullptr) {
        d.add(Fault::Frame, _("the frame clears the window, where the exercise's draws over what is there"), s->call);
        return;
    }
    if (!alike(stored(s->colour), stored(e->colour), tolerance))
        d.add(Fault::ClearColour,
              format(_("the window is cleared to %s%s, not to %s"), colour_name(stored(s->colour)).c_str(),
                     seen.in_brackets(s->colour_call).c_str(), colour_name(stored(e->colour)).c_str()),
              s->colour_call != no_call ? s->colour_call : s->call);
}

struct Placed {
    const DrawnVertex *vertex;
    const Primitive *primitive;
};

std::vector<Placed> vertices_of(const std::vector<const Primitive *> &primitives)
{
    std::vector<Placed> out;
    for (const Primitive *p : primitives)
        std::transform(p->vertices.begin(), p->vertices.end(), std::back_inserter(out), [p](const DrawnVertex &v) {
            return Placed{&v, p};
        });
    return out;
}

bool same_place_as(const DrawnVertex &a, const DrawnVertex &b)
{
    return std::abs(a.x - b.x) <= same_place && std::abs(a.y - b.y) <= same_place;
}

// Pairs each expected vertex with a seen one at its place: the index of the
// seen one, or none.
std::vector<std::optional<size_t>> pair_up(const std::vector<Placed> &seen, const std::vector<Placed> &expected,
                                           std::vector<bool> &used)
{
    used.assign(seen.size(), false);
    std::vector<std::optional<size_t>> pairs(expected.size());
    for (size_t e = 0; e < expected.size(); ++e)
        for (size_t s = 0; s < seen.size(); ++s)
            if (!used[s] && same_place_as(*seen[s].vertex, *expected[e].vertex)) {
                pairs[e] = s;
                used[s] = true;
                break;
            }
    return pairs;
}

std::string where_given(const DrawnVertex &v, bool exercise_1)
{
    return exercise_1 ? pixel(v.given[0], v.given[1]) : format(_("pixel %s"), pixel(v.x, v.y).c_str());
}

// The call that a difference of a vertex is about: `call`, else the vertex's own.
size_t or_vertex(size_t call, const DrawnVertex &v)
{
    return call != no_call ? call : v.vertex_call;
}

// Every point elsewhere, as many as the exercise's: the view is another.
bool all_moved(const Frame &seen, const std::vector<Placed> &s, const std::vector<Placed> &e,
               const std::vector<bool> &used, Differences &d)
{
    if (e.empty() || s.size() != e.size() || std::find(used.begin(), used.end(), true) != used.end())
        return false;
    const auto pixels = [](const std::vector<Placed> &points) {
        std::vector<std::string> out(points.size());
        std::transform(points.begin(), points.end(), out.begin(),
                       [](const Placed &p) { return pixel(p.vertex->x, p.vertex->y); });
        return out;
    };
    const auto at = pixels(s), belong = pixels(e);
    const size_t view = s.front().primitive->view_call;
    d.add(Fault::View,
          format(_("the points fall at the pixels %s, where the exercise's fall at %s: the view is another%s"),
                 list(at).c_str(), list(belong).c_str(), seen.in_brackets(view).c_str()),
          or_vertex(view, *s.front().vertex));
    return true;
}

// A point in its place: its colour and its size.
void compare_point(const Frame &seen, const Placed &got, const Placed &want, int tolerance, Differences &d,
                   std::set<size_t> &told_colour, bool &told_size)
{
    const Rgb8 colour = stored(got.vertex->colour), belongs = stored(want.vertex->colour);
    if (!alike(colour, belongs, tolerance) && told_colour.insert(got.vertex->colour_call).second)
        d.add(Fault::PointColour,
              format(_("the points are drawn in %s%s; the exercise's are %s"), colour_name(colour).c_str(),
                     seen.in_brackets(got.vertex->colour_call).c_str(), colour_name(belongs).c_str()),
              or_vertex(got.vertex->colour_call, *got.vertex));
    if (got.primitive->size == want.primitive->size || told_size)
        return;
    told_size = true;
    const std::string size = number(got.primitive->size), own = number(want.primitive->size);
    d.add(Fault::PointSize,
          format(_("each point is %s x %s pixels%s; the exercise's are %s x %s"), size.c_str(), size.c_str(),
                 seen.in_brackets(got.primitive->size_call).c_str(), own.c_str(), own.c_str()),
          got.primitive->size_call != no_call ? got.primitive->size_call : got.primitive->draw_call);
}

// The points as a person sees them: one drawn again on the same pixel, of
// the same colour and size, is the same point.
std::vector<Placed> points_of(const Frame &f)
{
    std::vector<Placed> out;
    for (const Placed &p : vertices_of(f.shown(Shape::Points))) {
        const bool again = std::any_of(out.begin(), out.end(), [&](const Placed &o) {
            return same_place_as(*o.vertex, *p.vertex) && stored(o.vertex->colour) == stored(p.vertex->colour) &&
                   o.primitive->size == p.primitive->size;
        });
        if (!again)
            out.push_back(p);
    }
    return out;
}

void compare_points(const Frame &seen, const Frame &expected, int tolerance, bool exercise_1, Differences &d)
{
    const auto s = points_of(seen), e = points_of(expected);
    std::vector<bool> used;
    const auto pairs = pair_up(s, e, used);
    if (all_moved(seen, s, e, used, d))
        return;
    // A point out of place is told where the exercise's belongs, with the
    // first of the student's that is at no place of the exercise's.
    std::vector<size_t> astray;
    for (size_t k = 0; k < s.size(); ++k)
        if (!used[k])
            astray.push_back(k);
    auto next_astray = astray.begin();
    std::set<size_t> told_colour;
    bool told_size = false;
    for (size_t k = 0; k < e.size(); ++k) {
        const std::string belongs = where_given(*e[k].vertex, exercise_1);
        if (pairs[k]) {
            compare_point(seen, s[*pairs[k]], e[k], tolerance, d, told_colour, told_size);
        } else if (next_astray != astray.end()) {
            const DrawnVertex &got = *s[*next_astray++].vertex;
            d.add(Fault::PointPlace,
                  format(_("a point is at the pixel %s%s, where the exercise's at %s belongs"),
                         pixel(got.x, got.y).c_str(), seen.in_brackets(got.vertex_call).c_str(), belongs.c_str()),
                  got.vertex_call);
        } else {
            d.add(Fault::PointPlace, format(_("the point at %s is not drawn"), belongs.c_str()),
                  s.empty() ? seen.traced.effect.last_draw_call : s.back().vertex->vertex_call, true);
        }
    }
    for (; next_astray != astray.end(); ++next_astray) {
        const DrawnVertex &got = *s[*next_astray].vertex;
        d.add(Fault::PointPlace,
              format(_("an extra point at the pixel %s%s"), pixel(got.x, got.y).c_str(),
                     seen.in_brackets(got.vertex_call).c_str()),
              got.vertex_call);
    }
}

struct Segment {
    const DrawnVertex *ends;
    const Primitive *primitive;
};

std::vector<Segment> segments_of(const Frame &f)
{
    std::vector<Segment> out;
    for (const Primitive *p : f.shown(Shape::Lines))
        for (size_t k = 0; k + 1 < p->vertices.size(); k += 2)
            out.push_back({&p->vertices[k], p});
    return out;
}

// A segment as a person sees it: its two ends in either order.
bool same_segment(const DrawnVertex *a, const DrawnVertex *b)
{
    return (same_place_as(a[0], b[0]) && same_place_as(a[1], b[1])) ||
           (same_place_as(a[0], b[1]) && same_place_as(a[1], b[0]));
}

// A segment in its place: the colour at each end, matched end to end, and
// its width. Whether it told a difference.
bool compare_segment(const Frame &seen, const Segment &got, const Segment &want, int tolerance, Differences &d)
{
    const bool crossed = !same_place_as(got.ends[0], want.ends[0]);
    for (int end = 0; end < 2; ++end) {
        const DrawnVertex &g = got.ends[crossed ? 1 - end : end];
        if (alike(stored(g.colour), stored(want.ends[end].colour), tolerance))
            continue;
        d.add(Fault::Frame,
              format(_("a line is drawn in %s%s; the exercise's is %s"), colour_name(stored(g.colour)).c_str(),
                     seen.in_brackets(g.colour_call).c_str(), colour_name(stored(want.ends[end].colour)).c_str()),
              or_vertex(g.colour_call, g));
        return true;
    }
    if (got.primitive->size == want.primitive->size)
        return false;
    d.add(Fault::Frame,
          format(_("a line is %s pixels wide%s; the exercise's are %s"), number(got.primitive->size).c_str(),
                 seen.in_brackets(got.primitive->size_call).c_str(), number(want.primitive->size).c_str()),
          got.primitive->size_call != no_call ? got.primitive->size_call : got.primitive->draw_call);
    return true;
}

// Lines: the first difference only, as the rest follow from it.
void compare_lines(const Frame &seen, const Frame &expected, int tolerance, Differences &d)
{
    const auto s = segments_of(seen), e = segments_of(expected);
    std::vector<bool> used(s.size(), false);
    for (const auto &want : e) {
        size_t k = 0;
        while (k < s.size() && (used[k] || !same_segment(s[k].ends, want.ends)))
            ++k;
        if (k == s.size()) {
            d.add(Fault::Frame,
                  format(_("the line from the pixel %s to %s is not drawn"),
                         pixel(want.ends[0].x, want.ends[0].y).c_str(), pixel(want.ends[1].x, want.ends[1].y).c_str()),
                  s.empty() ? seen.traced.effect.last_draw_call : s.front().primitive->draw_call, s.empty());
            return;
        }
        used[k] = true;
        if (compare_segment(seen, s[k], want, tolerance, d))
            return;
    }
    const auto extra = std::find(used.begin(), used.end(), false);
    if (extra == used.end())
        return;
    const Segment &more = s[static_cast<size_t>(extra - used.begin())];
    d.add(Fault::Frame,
          format(_("an extra line, from the pixel %s to %s"), pixel(more.ends[0].x, more.ends[0].y).c_str(),
                 pixel(more.ends[1].x, more.ends[1].y).c_str()),
          more.ends[1].vertex_call);
}

// What the filled shapes cover: each pixel's colour, and the vertex whose
// call gave it, where a shape covers the pixel's centre.
struct Coverage {
    int width = 0, height = 0;
    std::vector<std::optional<Rgb8>> colour;
    std::vector<const DrawnVertex *> by;
};

void cover(Coverage &c, const DrawnVertex &a, const DrawnVertex &b, const DrawnVertex &v)
{
    const double area = (b.x - a.x) * (v.y - a.y) - (v.x - a.x) * (b.y - a.y);
    if (std::abs(area) < 1e-12)
        return;
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, v.x}))));
    const int x1 = std::min(c.width - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, v.x}))));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, v.y}))));
    const int y1 = std::min(c.height - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, v.y}))));
    // A centre on an edge is covered: the same for both frames compared.
    constexpr double edge = -1e-9;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double wa = ((b.x - px) * (v.y - py) - (v.x - px) * (b.y - py)) / area;
            const double wb = ((v.x - px) * (a.y - py) - (a.x - px) * (v.y - py)) / area;
            const double wv = 1 - wa - wb;
            if (wa < edge || wb < edge || wv < edge)
                continue;
            const Rgba mixed{wa * a.colour.r + wb * b.colour.r + wv * v.colour.r,
                             wa * a.colour.g + wb * b.colour.g + wv * v.colour.g,
                             wa * a.colour.b + wb * b.colour.b + wv * v.colour.b, 1};
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(c.width) + static_cast<size_t>(x);
            c.colour[i] = stored(mixed);
            c.by[i] = wa >= wb && wa >= wv ? &a : wb >= wv ? &b : &v;
        }
}

Coverage covered(const Frame &f, int width, int height)
{
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    Coverage c{width, height, std::vector<std::optional<Rgb8>>(pixels), std::vector<const DrawnVertex *>(pixels)};
    for (const Primitive *p : f.shown(Shape::Fills))
        for (size_t k = 0; k + 2 < p->vertices.size(); k += 3)
            cover(c, p->vertices[k], p->vertices[k + 1], p->vertices[k + 2]);
    return c;
}

// How two coverages differ: pixels covered by one only, and of another colour.
struct CoverageDifference {
    size_t extra = 0, missing = 0, recoloured = 0;
    const DrawnVertex *first_extra = nullptr, *first_recoloured = nullptr;
    Rgb8 shown{}, belongs{};
};

CoverageDifference difference_of(const Coverage &s, const Coverage &e, int tolerance)
{
    CoverageDifference d;
    for (size_t i = 0; i < s.colour.size(); ++i) {
        if (s.colour[i].has_value() != e.colour[i].has_value()) {
            ++(s.colour[i] ? d.extra : d.missing);
            if (s.colour[i] && d.first_extra == nullptr)
                d.first_extra = s.by[i];
        } else if (s.colour[i] && !alike(*s.colour[i], *e.colour[i], tolerance) && d.recoloured++ == 0) {
            d.first_recoloured = s.by[i];
            d.shown = *s.colour[i];
            d.belongs = *e.colour[i];
        }
    }
    return d;
}

// The vertices of the shapes, as the program gave them.
std::vector<std::array<double, 2>> given_fills(const Frame &f)
{
    std::vector<std::array<double, 2>> all;
    for (const Primitive *p : f.shown(Shape::Fills))
        std::transform(p->vertices.begin(), p->vertices.end(), std::back_inserter(all),
                       [](const DrawnVertex &v) { return v.given; });
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
}

void compare_fills(const Frame &seen, const Frame &expected, int tolerance, Differences &d)
{
    const auto shapes = seen.shown(Shape::Fills);
    if (shapes.empty() && expected.shown(Shape::Fills).empty())
        return;
    // The window's pixels, as far as any shape reaches: no window is wider.
    constexpr int most = 4096;
    double right = 1, top = 1;
    for (const Frame *f : {&seen, &expected})
        for (const Primitive *p : f->shown(Shape::Fills))
            for (const auto &v : p->vertices)
                right = std::max(right, v.x), top = std::max(top, v.y);
    const int width = std::min(most, static_cast<int>(std::ceil(right)) + 1);
    const int height = std::min(most, static_cast<int>(std::ceil(top)) + 1);
    const auto c = difference_of(covered(seen, width, height), covered(expected, width, height), tolerance);
    if (c.extra != 0 || c.missing != 0) {
        // The same vertices carried elsewhere: the view differs.
        if (!shapes.empty() && given_fills(seen) == given_fills(expected)) {
            const size_t view = shapes.front()->view_call;
            d.add(Fault::View,
                  format(_("the filled shapes fall elsewhere: their vertices are the exercise's, but the view is "
                           "another%s"),
                         seen.in_brackets(view).c_str()),
                  view != no_call ? view : shapes.front()->draw_call);
            return;
        }
        const size_t call = c.first_extra != nullptr ? c.first_extra->vertex_call
                            : shapes.empty()         ? seen.traced.effect.last_draw_call
                                                     : shapes.front()->vertices.front().vertex_call;
        d.add(Fault::Frame,
              format(_("the filled shapes cover %zu pixels that the exercise's leave empty, and leave %zu of theirs "
                       "empty: they are placed or shaped otherwise"),
                     c.extra, c.missing),
              call, shapes.empty());
        // (Their colours then follow from that.)
        return;
    }
    if (c.first_recoloured != nullptr)
        // Named as the exercise's: "of the triangle".
        d.add(Fault::Frame,
              format(_("%zu pixels %s are another colour: %s%s where the exercise's are %s"), c.recoloured,
                     of_the_shapes(expected.shown(Shape::Fills)).c_str(), colour_name(c.shown).c_str(),
                     seen.in_brackets(c.first_recoloured->colour_call).c_str(), colour_name(c.belongs).c_str()),
              or_vertex(c.first_recoloured->colour_call, *c.first_recoloured));
}

void compare_capabilities(const Frame &seen, const Frame &expected, Differences &d)
{
    const auto on = [](const Frame &f) {
        std::map<std::string, size_t> all;
        for (const Shape shape : {Shape::Points, Shape::Lines, Shape::Fills})
            for (const Primitive *p : f.shown(shape))
                all.insert(p->on.begin(), p->on.end());
        return all;
    };
    const auto s = on(seen), e = on(expected);
    for (const auto &[cap, call] : s)
        if (e.count(cap) == 0)
            d.add(Fault::Frame,
                  format(_("it draws with %s on%s, where the exercise draws without it"), cap.c_str(),
                         seen.in_brackets(call).c_str()),
                  call);
    for (const auto &[cap, call] : e)
        if (s.count(cap) == 0)
            d.add(Fault::Frame,
                  format(_("the exercise draws with %s on (glEnable(%s)); yours without it"), cap.c_str(), cap.c_str()),
                  no_call);
}

} // namespace

std::vector<FrameDifference> frame_differences(const TracedFrame &seen_frame, const TracedFrame &expected_frame,
                                               int tolerance, bool exercise_1)
{
    const Frame seen{seen_frame}, expected{expected_frame};
    Differences d;
    compare_clears(seen, expected, tolerance, d);
    // What cannot be followed is the picture's to judge.
    if (seen_frame.effect.unread.empty() && expected_frame.effect.unread.empty()) {
        compare_points(seen, expected, tolerance, exercise_1, d);
        compare_lines(seen, expected, tolerance, d);
        compare_fills(seen, expected, tolerance, d);
        compare_capabilities(seen, expected, d);
    }
    // A swap where the exercise flushes is the window's fault, judged with
    // its display mode.
    if (expected_frame.effect.end == FrameEnd::Flush && seen_frame.effect.end == FrameEnd::None)
        d.add(Fault::NoFlush, _("glFlush is missing at the end of the frame, so nothing reaches the screen"),
              seen_frame.effect.last_draw_call, true);
    return d.list;
}

std::string described(const std::vector<FrameDifference> &differences)
{
    std::string text;
    for (size_t k = 0; k < differences.size(); ++k)
        text += (k == 0 ? "" : "; ") + differences[k].words;
    return text;
}
