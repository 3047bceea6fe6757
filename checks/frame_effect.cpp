#include "frame_effect.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <set>

namespace {

// Column-major, as OpenGL keeps them.
using Matrix = std::array<double, 16>;

constexpr Matrix identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

Matrix times(const Matrix &a, const Matrix &b)
{
    Matrix m{};
    for (size_t col = 0; col < 4; ++col)
        for (size_t row = 0; row < 4; ++row)
            for (size_t k = 0; k < 4; ++k)
                m[col * 4 + row] += a[k * 4 + row] * b[col * 4 + k];
    return m;
}

Matrix transposed(const Matrix &a)
{
    Matrix m{};
    for (size_t col = 0; col < 4; ++col)
        for (size_t row = 0; row < 4; ++row)
            m[col * 4 + row] = a[row * 4 + col];
    return m;
}

std::array<double, 4> carried(const Matrix &m, const std::array<double, 4> &v)
{
    std::array<double, 4> out{};
    for (size_t row = 0; row < 4; ++row)
        for (size_t k = 0; k < 4; ++k)
            out[row] += m[k * 4 + row] * v[k];
    return out;
}

Matrix ortho(double l, double r, double b, double t, double n, double f)
{
    Matrix m = identity;
    m[0] = 2 / (r - l), m[5] = 2 / (t - b), m[10] = -2 / (f - n);
    m[12] = -(r + l) / (r - l), m[13] = -(t + b) / (t - b), m[14] = -(f + n) / (f - n);
    return m;
}

Matrix frustum(double l, double r, double b, double t, double n, double f)
{
    Matrix m{};
    m[0] = 2 * n / (r - l), m[5] = 2 * n / (t - b);
    m[8] = (r + l) / (r - l), m[9] = (t + b) / (t - b), m[10] = -(f + n) / (f - n), m[11] = -1;
    m[14] = -2 * f * n / (f - n);
    return m;
}

Matrix rotation(double degrees, double x, double y, double z)
{
    const double length = std::sqrt(x * x + y * y + z * z);
    if (length == 0)
        return identity;
    x /= length, y /= length, z /= length;
    const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a), k = 1 - c;
    return {x * x * k + c,
            y * x * k + z * s,
            x * z * k - y * s,
            0,
            x * y * k - z * s,
            y * y * k + c,
            y * z * k + x * s,
            0,
            x * z * k + y * s,
            y * z * k - x * s,
            z * z * k + c,
            0,
            0,
            0,
            0,
            1};
}

// A call's arguments, lists flattened: "glVertex2fv({-0.5, 0.5})" gives
// "-0.5" and "0.5".
std::vector<std::string> arguments(const std::string &text)
{
    const auto open = text.find('('), close = text.rfind(')');
    std::vector<std::string> out;
    if (open == std::string::npos || close == std::string::npos || close <= open)
        return out;
    std::string word;
    for (size_t i = open + 1; i < close; ++i) {
        const char c = text[i];
        if (c == ',' || c == '{' || c == '}') {
            if (!word.empty())
                out.push_back(word);
            word.clear();
        } else if (c != ' ' || !word.empty()) {
            word += c;
        }
    }
    if (!word.empty())
        out.push_back(word);
    for (auto &a : out)
        while (!a.empty() && a.back() == ' ')
            a.pop_back();
    return out;
}

std::vector<double> numbers(const std::vector<std::string> &words)
{
    std::vector<double> out(words.size());
    std::transform(words.begin(), words.end(), out.begin(),
                   [](const std::string &w) { return std::strtod(w.c_str(), nullptr); });
    return out;
}

bool starts(const std::string &name, const char *prefix)
{
    return name.rfind(prefix, 0) == 0;
}

// glColor's integer forms map their range onto 0..1.
double channel(double value, const std::string &type)
{
    if (type == "ub")
        return value / 255;
    if (type == "us")
        return value / 65535;
    if (type == "ui")
        return value / 4294967295.0;
    if (type == "b")
        return std::max(value / 127, -1.0);
    if (type == "s")
        return std::max(value / 32767, -1.0);
    if (type == "i")
        return std::max(value / 2147483647.0, -1.0);
    return value;
}

// "glColor3ubv" gives 3 and "ub"; "glVertex2f" gives 2 and "f".
bool sized_form(const std::string &name, const char *prefix, int &count, std::string &type)
{
    if (!starts(name, prefix) || name.size() <= std::char_traits<char>::length(prefix))
        return false;
    std::string rest = name.substr(std::char_traits<char>::length(prefix));
    if (rest.empty() || rest[0] < '2' || rest[0] > '4')
        return false;
    count = rest[0] - '0';
    type = rest.substr(1);
    if (!type.empty() && type.back() == 'v')
        type.pop_back();
    static const std::set<std::string> types = {"b", "s", "i", "f", "d", "ub", "us", "ui"};
    return types.count(type) != 0;
}

// Capabilities that change how a primitive looks, and the shapes they touch.
struct Capability {
    const char *name;
    bool points, lines, fills;
};
constexpr Capability looks[] = {
    {"GL_LIGHTING", true, true, true},          {"GL_TEXTURE_1D", false, true, true},
    {"GL_TEXTURE_2D", false, true, true},       {"GL_FOG", true, true, true},
    {"GL_ALPHA_TEST", true, true, true},        {"GL_COLOR_LOGIC_OP", true, true, true},
    {"GL_SCISSOR_TEST", true, true, true},      {"GL_BLEND", true, true, true},
    {"GL_POINT_SMOOTH", true, false, false},    {"GL_LINE_SMOOTH", false, true, false},
    {"GL_LINE_STIPPLE", false, true, false},    {"GL_POLYGON_SMOOTH", false, false, true},
    {"GL_POLYGON_STIPPLE", false, false, true}, {"GL_CULL_FACE", false, false, true},
};

// Calls that draw what this does not follow.
const std::set<std::string> unfollowed = {
    "glDrawArrays", "glDrawElements", "glDrawRangeElements", "glMultiDrawArrays", "glMultiDrawElements",
    "glCallLists",  "glBitmap",       "glDrawPixels",        "glCopyPixels",      "glEvalMesh1",
    "glEvalMesh2",  "glEvalPoint1",   "glEvalPoint2",        "glArrayElement",
};

struct State {
    size_t mode = 0; // 0 modelview, 1 projection, 2 texture
    std::array<std::vector<Matrix>, 3> stacks{std::vector<Matrix>{identity}, std::vector<Matrix>{identity},
                                              std::vector<Matrix>{identity}};
    // The last call of the program's that set the modelview, the projection
    // and the viewport.
    std::array<size_t, 3> view_calls{no_call, no_call, no_call};
    std::array<double, 4> viewport{0, 0, 0, 0};
    Rgba colour, clear{0, 0, 0, 0};
    size_t colour_call = no_call, clear_call = no_call;
    double point_size = 1, line_width = 1;
    size_t point_size_call = no_call, line_width_call = no_call;
    bool smooth = true;
    bool blend_default = true; // a blend that changes nothing where alpha is 1
    std::map<std::string, size_t> on;
    bool filled = true; // glPolygonMode
};

// What a call's arguments are: its words, as numbers too, and where it is.
struct Arguments {
    size_t at;
    int depth;
    std::vector<std::string> words;
    std::vector<double> n;
};

// The calls that change a matrix: what they multiply it by, or put in its
// place, from their arguments.
struct MatrixCall {
    const char *name;
    size_t count; // cppcheck-suppress unusedStructMember ; read through find_if's result
    bool replaces;
    Matrix (*make)(const std::vector<double> &n);
};

Matrix given_matrix(const std::vector<double> &n)
{
    Matrix m{};
    std::copy(n.begin(), n.begin() + 16, m.begin());
    return m;
}

Matrix translation(const std::vector<double> &n)
{
    Matrix m = identity;
    m[12] = n[0], m[13] = n[1], m[14] = n[2];
    return m;
}

Matrix scaling(const std::vector<double> &n)
{
    Matrix m = identity;
    m[0] = n[0], m[5] = n[1], m[10] = n[2];
    return m;
}

const MatrixCall matrix_calls[] = {
    {"glLoadIdentity", 0, true, [](const std::vector<double> &) { return identity; }},
    {"glLoadMatrixf", 16, true, given_matrix},
    {"glLoadMatrixd", 16, true, given_matrix},
    {"glLoadTransposeMatrixf", 16, true, [](const std::vector<double> &n) { return transposed(given_matrix(n)); }},
    {"glLoadTransposeMatrixd", 16, true, [](const std::vector<double> &n) { return transposed(given_matrix(n)); }},
    {"glMultMatrixf", 16, false, given_matrix},
    {"glMultMatrixd", 16, false, given_matrix},
    {"glMultTransposeMatrixf", 16, false, [](const std::vector<double> &n) { return transposed(given_matrix(n)); }},
    {"glMultTransposeMatrixd", 16, false, [](const std::vector<double> &n) { return transposed(given_matrix(n)); }},
    {"glOrtho", 6, false, [](const std::vector<double> &n) { return ortho(n[0], n[1], n[2], n[3], n[4], n[5]); }},
    {"glFrustum", 6, false, [](const std::vector<double> &n) { return frustum(n[0], n[1], n[2], n[3], n[4], n[5]); }},
    {"glTranslatef", 3, false, translation},
    {"glTranslated", 3, false, translation},
    {"glScalef", 3, false, scaling},
    {"glScaled", 3, false, scaling},
    {"glRotatef", 4, false, [](const std::vector<double> &n) { return rotation(n[0], n[1], n[2], n[3]); }},
    {"glRotated", 4, false, [](const std::vector<double> &n) { return rotation(n[0], n[1], n[2], n[3]); }},
};

// How a primitive's vertices make faces or segments: the vertices of each,
// and which gives its colour under flat shading.
struct Piece {
    std::vector<size_t> vertices;
    size_t provoking;
};

std::vector<Piece> pieces_of(const std::string &mode, size_t n)
{
    std::vector<Piece> out;
    if (mode == "GL_LINES")
        for (size_t k = 0; k + 1 < n; k += 2)
            out.push_back({{k, k + 1}, k + 1});
    else if (mode == "GL_LINE_STRIP" || mode == "GL_LINE_LOOP")
        for (size_t k = 0; k + 1 < n; ++k)
            out.push_back({{k, k + 1}, k + 1});
    if (mode == "GL_LINE_LOOP" && n > 2)
        out.push_back({{n - 1, 0}, 0});
    if (mode == "GL_TRIANGLES")
        for (size_t k = 0; k + 2 < n; k += 3)
            out.push_back({{k, k + 1, k + 2}, k + 2});
    else if (mode == "GL_TRIANGLE_STRIP")
        for (size_t k = 0; k + 2 < n; ++k)
            out.push_back({{k, k + 1, k + 2}, k + 2});
    else if (mode == "GL_TRIANGLE_FAN")
        for (size_t k = 1; k + 1 < n; ++k)
            out.push_back({{0, k, k + 1}, k + 1});
    else if (mode == "GL_POLYGON")
        for (size_t k = 1; k + 1 < n; ++k)
            out.push_back({{0, k, k + 1}, 0});
    else if (mode == "GL_QUADS")
        for (size_t k = 0; k + 3 < n; k += 4) {
            out.push_back({{k, k + 1, k + 2}, k + 3});
            out.push_back({{k, k + 2, k + 3}, k + 3});
        }
    else if (mode == "GL_QUAD_STRIP")
        for (size_t k = 0; k + 3 < n; k += 2) {
            out.push_back({{k, k + 1, k + 3}, k + 3});
            out.push_back({{k, k + 3, k + 2}, k + 3});
        }
    return out;
}

Shape shape_of(const std::string &mode)
{
    if (mode == "GL_POINTS")
        return Shape::Points;
    return mode == "GL_LINES" || mode == "GL_LINE_STRIP" || mode == "GL_LINE_LOOP" ? Shape::Lines : Shape::Fills;
}

// A vertex of a primitive not yet ended, and whether it is in the view.
struct Pending {
    DrawnVertex vertex;
    bool inside;
};

class Walk {
public:
    explicit Walk(const std::vector<TracedCall> &calls) : calls_(calls) {}

    std::vector<FrameEffect> run()
    {
        bool open = false, reshaping = false;
        size_t reshapes = 0;
        for (size_t i = 0; i < calls_.size(); ++i) {
            const TracedCall &call = calls_[i];
            const MadeIn where = made_in(call);
            const bool in_redraw = where == MadeIn::Display;
            if (where == MadeIn::Reshape && !reshaping)
                ++reshapes;
            reshaping = where == MadeIn::Reshape;
            if (starts(call.name, "glX")) {
                if (in_redraw && open && call.name == "glXSwapBuffers")
                    end(FrameEnd::Swap);
                else if (call.name != "glXSwapBuffers")
                    open = false;
                continue;
            }
            if (!in_redraw) {
                open = false;
            } else if (!open) {
                frames_.emplace_back();
                frames_.back().reshapes = reshapes;
                open = true;
            }
            frame_ = in_redraw ? &frames_.back() : nullptr;
            follow(i, 0);
        }
        return frames_;
    }

private:
    using Handler = void (Walk::*)(const Arguments &);

    static const std::map<std::string, Handler> &handlers()
    {
        static const std::map<std::string, Handler> table = {
            {"glNewList", &Walk::new_list},
            {"glEndList", &Walk::end_list},
            {"glCallList", &Walk::call_list},
            {"glBegin", &Walk::begin},
            {"glEnd", &Walk::end_begin},
            {"glClearColor", &Walk::clear_colour},
            {"glClear", &Walk::clear},
            {"glFlush", &Walk::flush},
            {"glFinish", &Walk::flush},
            {"glMatrixMode", &Walk::matrix_mode},
            {"glPushMatrix", &Walk::push_matrix},
            {"glPopMatrix", &Walk::pop_matrix},
            {"glViewport", &Walk::viewport},
            {"glPointSize", &Walk::point_size},
            {"glLineWidth", &Walk::line_width},
            {"glShadeModel", &Walk::shade_model},
            {"glBlendFunc", &Walk::blend_func},
            {"glPolygonMode", &Walk::polygon_mode},
            {"glEnable", &Walk::enable},
            {"glDisable", &Walk::disable},
        };
        return table;
    }

    void follow(size_t at, int depth)
    {
        const std::string &name = calls_[at].name;
        if (compiling_ != 0 && name != "glEndList") {
            lists_[compiling_].push_back(at);
            if (!executing_)
                return;
        }
        Arguments a{at, depth, arguments(calls_[at].text), {}};
        a.n = numbers(a.words);
        int count = 0;
        std::string type;
        const auto *matrix = std::find_if(std::begin(matrix_calls), std::end(matrix_calls),
                                          [&](const MatrixCall &m) { return name == m.name; });
        if (sized_form(name, "glColor", count, type))
            colour(a, count, type);
        else if (sized_form(name, "glVertex", count, type) && begun_ && a.n.size() >= static_cast<size_t>(count))
            vertex({a.n[0], a.n[1], count > 2 ? a.n[2] : 0, count > 3 ? a.n[3] : 1}, at);
        else if (starts(name, "glRect") && a.n.size() == 4)
            rect(a);
        else if (matrix != std::end(matrix_calls) && a.n.size() == matrix->count)
            change_matrix(*matrix, a);
        else if (const auto handler = handlers().find(name); handler != handlers().end())
            (this->*handler->second)(a);
        else if (unfollowed.count(name) != 0 && frame_ != nullptr)
            drawn_unread(name, at);
    }

    void end(FrameEnd how)
    {
        if (!frames_.empty())
            frames_.back().end = how;
    }

    // A drawing after the frame's flush is not flushed.
    void drawn(size_t at)
    {
        frame_->last_draw_call = at;
        frame_->end = FrameEnd::None;
    }

    void drawn_unread(const std::string &what, size_t at)
    {
        frame_->unread.push_back(what);
        drawn(at);
    }

    Matrix &current() { return state_.stacks[state_.mode].back(); }

    void changed_view(size_t at)
    {
        if (state_.mode != 2)
            state_.view_calls[state_.mode] = at;
    }

    // What a difference of the view is said of: the latest of the calls
    // that set it, but a modelview left as the identity.
    size_t view_call() const
    {
        std::array<size_t, 3> calls = state_.view_calls;
        if (state_.stacks[0].back() == identity)
            calls[0] = no_call;
        return std::accumulate(calls.begin(), calls.end(), no_call, [](size_t latest, size_t call) {
            return call == no_call ? latest : latest == no_call ? call : std::max(latest, call);
        });
    }

    void change_matrix(const MatrixCall &call, const Arguments &a)
    {
        const Matrix m = call.make(a.n);
        current() = call.replaces ? m : times(current(), m);
        changed_view(a.at);
    }

    void new_list(const Arguments &a)
    {
        if (a.words.size() != 2)
            return;
        compiling_ = static_cast<long>(a.n[0]);
        lists_[compiling_].clear();
        executing_ = a.words[1] == "GL_COMPILE_AND_EXECUTE";
    }

    void end_list(const Arguments & /*a*/) { compiling_ = 0; }

    void call_list(const Arguments &a)
    {
        if (a.n.size() != 1 || a.depth >= 8)
            return;
        for (const size_t inner : lists_[static_cast<long>(a.n[0])])
            follow(inner, a.depth + 1);
    }

    void colour(const Arguments &a, int count, const std::string &type)
    {
        if (count < 3 || a.n.size() < static_cast<size_t>(count))
            return;
        state_.colour = {channel(a.n[0], type), channel(a.n[1], type), channel(a.n[2], type),
                         count == 4 ? channel(a.n[3], type) : 1.0};
        state_.colour_call = a.at;
    }

    void begin(const Arguments &a)
    {
        if (a.words.empty())
            return;
        begun_ = true;
        begin_mode_ = a.words[0];
        pending_.clear();
    }

    void end_begin(const Arguments &a)
    {
        begun_ = false;
        draw(begin_mode_, a.at);
    }

    void rect(const Arguments &a)
    {
        pending_.clear();
        for (const auto &[x, y] : {std::pair{a.n[0], a.n[1]}, {a.n[2], a.n[1]}, {a.n[2], a.n[3]}, {a.n[0], a.n[3]}})
            vertex({x, y, 0, 1}, a.at);
        draw("GL_POLYGON", a.at);
    }

    void clear_colour(const Arguments &a)
    {
        if (a.n.size() != 4)
            return;
        state_.clear = {a.n[0], a.n[1], a.n[2], a.n[3]};
        state_.clear_call = a.at;
    }

    void clear(const Arguments &a)
    {
        if (frame_ == nullptr || a.words.empty() || a.words[0].find("GL_COLOR_BUFFER_BIT") == std::string::npos)
            return;
        frame_->clears.push_back({state_.clear, a.at, state_.clear_call});
        drawn(a.at);
    }

    void flush(const Arguments & /*a*/)
    {
        if (frame_ != nullptr)
            end(FrameEnd::Flush);
    }

    void matrix_mode(const Arguments &a)
    {
        if (!a.words.empty())
            state_.mode = a.words[0] == "GL_PROJECTION" ? 1U : a.words[0] == "GL_TEXTURE" ? 2U : 0U;
    }

    void push_matrix(const Arguments & /*a*/) { state_.stacks[state_.mode].push_back(current()); }

    void pop_matrix(const Arguments &a)
    {
        if (state_.stacks[state_.mode].size() > 1)
            state_.stacks[state_.mode].pop_back();
        changed_view(a.at);
    }

    void viewport(const Arguments &a)
    {
        if (a.n.size() != 4)
            return;
        std::copy(a.n.begin(), a.n.end(), state_.viewport.begin());
        // freeglut's own, on a resize, is no call of the program's.
        const auto &stack = calls_[a.at].stack;
        if (!calls_[a.at].fake && !stack.empty() && stack.front().find("libglut") == std::string::npos)
            state_.view_calls[2] = a.at;
    }

    void point_size(const Arguments &a)
    {
        if (a.n.size() != 1)
            return;
        state_.point_size = a.n[0];
        state_.point_size_call = a.at;
    }

    void line_width(const Arguments &a)
    {
        if (a.n.size() != 1)
            return;
        state_.line_width = a.n[0];
        state_.line_width_call = a.at;
    }

    void shade_model(const Arguments &a)
    {
        if (!a.words.empty())
            state_.smooth = a.words[0] != "GL_FLAT";
    }

    void blend_func(const Arguments &a)
    {
        if (a.words.size() != 2)
            return;
        state_.blend_default = (a.words[0] == "GL_ONE" && a.words[1] == "GL_ZERO") ||
                               (a.words[0] == "GL_SRC_ALPHA" && a.words[1] == "GL_ONE_MINUS_SRC_ALPHA");
    }

    void polygon_mode(const Arguments &a)
    {
        if (a.words.size() == 2)
            state_.filled = a.words[1] == "GL_FILL";
    }

    void enable(const Arguments &a)
    {
        if (!a.words.empty())
            state_.on[a.words[0]] = a.at;
    }

    void disable(const Arguments &a)
    {
        if (!a.words.empty())
            state_.on.erase(a.words[0]);
    }

    void vertex(const std::array<double, 4> &object, size_t at)
    {
        const auto eye = carried(state_.stacks[0].back(), object);
        const auto clip = carried(state_.stacks[1].back(), eye);
        DrawnVertex v;
        v.given = {object[0], object[1]};
        v.colour = state_.colour;
        v.vertex_call = at;
        v.colour_call = state_.colour_call;
        const auto &[vx, vy, vw, vh] = state_.viewport;
        // (A view of no size, glOrtho(0, 0, ...), gives no place at all.)
        const bool placed =
            clip[3] > 0 && std::all_of(clip.begin(), clip.end(), [](double c) { return std::isfinite(c); });
        behind_ = behind_ || !placed;
        if (placed) {
            v.x = vx + (clip[0] / clip[3] + 1) * vw / 2;
            v.y = vy + (clip[1] / clip[3] + 1) * vh / 2;
        }
        // A point outside the view is not drawn at all.
        const bool inside =
            placed && std::abs(clip[0]) <= clip[3] && std::abs(clip[1]) <= clip[3] && std::abs(clip[2]) <= clip[3];
        pending_.push_back({v, inside});
    }

    // The capabilities on that change how `p` looks.
    void look_of(Primitive &p) const
    {
        const bool opaque =
            std::all_of(p.vertices.begin(), p.vertices.end(), [](const DrawnVertex &d) { return d.colour.a >= 1; });
        for (const auto &cap : looks) {
            const auto on = state_.on.find(cap.name);
            const bool touches = p.shape == Shape::Points  ? cap.points
                                 : p.shape == Shape::Lines ? cap.lines
                                                           : cap.fills;
            const bool changes = cap.name != std::string("GL_BLEND") || !state_.blend_default || !opaque;
            if (on != state_.on.end() && touches && changes)
                p.on.insert(*on);
        }
    }

    void draw(const std::string &mode, size_t at)
    {
        std::vector<Pending> pending;
        std::swap(pending, pending_);
        if (frame_ == nullptr)
            return;
        if (behind_ || !state_.filled)
            drawn_unread(behind_ ? "a vertex behind the eye or nowhere" : "glPolygonMode", at);
        behind_ = false;
        Primitive p;
        p.shape = shape_of(mode);
        p.draw_call = at;
        p.view_call = view_call();
        std::vector<DrawnVertex> v;
        for (const Pending &given : pending)
            if (p.shape != Shape::Points || given.inside)
                v.push_back(given.vertex);
        if (p.shape == Shape::Points) {
            p.vertices = v;
            p.size = state_.point_size;
            p.size_call = state_.point_size_call;
        } else {
            p.size = state_.line_width;
            p.size_call = state_.line_width_call;
            // Flat shading gives a whole face or segment its provoking vertex's colour.
            for (const auto &piece : pieces_of(mode, v.size()))
                for (const size_t k : piece.vertices) {
                    DrawnVertex corner = v[k];
                    if (!state_.smooth) {
                        corner.colour = v[piece.provoking].colour;
                        corner.colour_call = v[piece.provoking].colour_call;
                    }
                    p.vertices.push_back(corner);
                }
        }
        if (p.vertices.empty())
            return;
        look_of(p);
        frame_->primitives.push_back(p);
        frame_->after_clears.push_back(frame_->clears.size());
        drawn(at);
    }

    const std::vector<TracedCall> &calls_;
    std::vector<FrameEffect> frames_;
    FrameEffect *frame_ = nullptr;
    State state_;
    bool begun_ = false, behind_ = false;
    std::string begin_mode_;
    std::vector<Pending> pending_;
    std::map<long, std::vector<size_t>> lists_;
    long compiling_ = 0;
    bool executing_ = false;
};

} // namespace

std::vector<FrameEffect> frame_effects(const std::vector<TracedCall> &calls)
{
    return Walk(calls).run();
}

MadeIn made_in(const TracedCall &call)
{
    return call.called_from("fghRedrawWindow")      ? MadeIn::Display
           : call.called_from("fghOnReshapeNotify") ? MadeIn::Reshape
                                                    : MadeIn::Elsewhere;
}

TracedCall traced(const std::string &text, MadeIn where)
{
    TracedCall call;
    call.name = text.substr(0, text.find('('));
    call.text = text;
    if (where == MadeIn::Display)
        call.stack = {"exercise: display+0x0", "libglut.so.3: fghRedrawWindow+0x0"};
    else if (where == MadeIn::Reshape)
        call.stack = {"libglut.so.3: fghOnReshapeNotify+0x0"};
    return call;
}
