#include "frame_effect.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

namespace {

// Column-major, as OpenGL keeps them.
using Matrix = std::array<double, 16>;

constexpr Matrix identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

Matrix times(const Matrix &a, const Matrix &b)
{
    Matrix m{};
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row)
            for (int k = 0; k < 4; ++k)
                m[col * 4 + row] += a[k * 4 + row] * b[col * 4 + k];
    return m;
}

Matrix transposed(const Matrix &a)
{
    Matrix m{};
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row)
            m[col * 4 + row] = a[row * 4 + col];
    return m;
}

std::array<double, 4> carried(const Matrix &m, const std::array<double, 4> &v)
{
    std::array<double, 4> out{};
    for (int row = 0; row < 4; ++row)
        for (int k = 0; k < 4; ++k)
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
    std::vector<double> out;
    for (const auto &w : words)
        out.push_back(std::strtod(w.c_str(), nullptr));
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
    int mode = 0; // 0 modelview, 1 projection, 2 texture
    std::array<std::vector<Matrix>, 3> stacks{std::vector<Matrix>{identity}, std::vector<Matrix>{identity},
                                              std::vector<Matrix>{identity}};
    size_t view_call = no_call;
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
                    end(FrameEnd::Swap, i);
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
    void end(FrameEnd how, size_t at)
    {
        if (frames_.empty())
            return;
        frames_.back().end = how;
        frames_.back().end_call = at;
    }

    Matrix &current() { return state_.stacks[state_.mode].back(); }

    void changed_view(size_t at)
    {
        if (state_.mode != 2)
            state_.view_call = at;
    }

    void follow(size_t at, int depth)
    {
        const TracedCall &call = calls_[at];
        const std::string &name = call.name;
        if (compiling_ != 0 && name != "glEndList") {
            lists_[compiling_].push_back(at);
            if (!executing_)
                return;
        }
        const auto args = arguments(call.text);
        const auto n = numbers(args);
        int count = 0;
        std::string type;
        if (name == "glNewList" && args.size() == 2) {
            compiling_ = static_cast<long>(n[0]);
            lists_[compiling_].clear();
            executing_ = args[1] == "GL_COMPILE_AND_EXECUTE";
        } else if (name == "glEndList") {
            compiling_ = 0;
        } else if (name == "glCallList" && n.size() == 1) {
            if (depth < 8)
                for (const size_t inner : lists_[static_cast<long>(n[0])])
                    follow(inner, depth + 1);
        } else if (sized_form(name, "glColor", count, type) && n.size() >= static_cast<size_t>(count) && count >= 3) {
            state_.colour = {channel(n[0], type), channel(n[1], type), channel(n[2], type),
                             count == 4 ? channel(n[3], type) : 1.0};
            state_.colour_call = at;
        } else if (sized_form(name, "glVertex", count, type) && n.size() >= static_cast<size_t>(count)) {
            if (begun_)
                vertex({n[0], n[1], count > 2 ? n[2] : 0, count > 3 ? n[3] : 1}, at);
        } else if (name == "glBegin" && !args.empty()) {
            begun_ = true;
            begin_mode_ = args[0];
            pending_.clear();
        } else if (name == "glEnd") {
            begun_ = false;
            draw(begin_mode_, at);
        } else if (starts(name, "glRect") && n.size() == 4) {
            pending_.clear();
            for (const auto &[x, y] : {std::pair{n[0], n[1]}, {n[2], n[1]}, {n[2], n[3]}, {n[0], n[3]}})
                vertex({x, y, 0, 1}, at);
            draw("GL_POLYGON", at);
        } else if (name == "glClearColor" && n.size() == 4) {
            state_.clear = {n[0], n[1], n[2], n[3]};
            state_.clear_call = at;
        } else if (name == "glClear" && !args.empty()) {
            if (frame_ != nullptr && args[0].find("GL_COLOR_BUFFER_BIT") != std::string::npos) {
                frame_->clears.push_back({state_.clear, at, state_.clear_call});
                frame_->last_draw_call = at;
                no_end();
            }
        } else if (name == "glFlush" || name == "glFinish") {
            if (frame_ != nullptr)
                end(FrameEnd::Flush, at);
        } else if (name == "glMatrixMode" && !args.empty()) {
            state_.mode = args[0] == "GL_PROJECTION" ? 1 : args[0] == "GL_TEXTURE" ? 2 : 0;
        } else if (name == "glLoadIdentity") {
            current() = identity;
            changed_view(at);
        } else if ((name == "glLoadMatrixf" || name == "glLoadMatrixd") && n.size() == 16) {
            std::copy(n.begin(), n.end(), current().begin());
            changed_view(at);
        } else if ((name == "glLoadTransposeMatrixf" || name == "glLoadTransposeMatrixd") && n.size() == 16) {
            Matrix m{};
            std::copy(n.begin(), n.end(), m.begin());
            current() = transposed(m);
            changed_view(at);
        } else if ((name == "glMultMatrixf" || name == "glMultMatrixd") && n.size() == 16) {
            Matrix m{};
            std::copy(n.begin(), n.end(), m.begin());
            multiply(m, at);
        } else if ((name == "glMultTransposeMatrixf" || name == "glMultTransposeMatrixd") && n.size() == 16) {
            Matrix m{};
            std::copy(n.begin(), n.end(), m.begin());
            multiply(transposed(m), at);
        } else if (name == "glOrtho" && n.size() == 6) {
            multiply(ortho(n[0], n[1], n[2], n[3], n[4], n[5]), at);
        } else if (name == "glFrustum" && n.size() == 6) {
            multiply(frustum(n[0], n[1], n[2], n[3], n[4], n[5]), at);
        } else if ((name == "glTranslatef" || name == "glTranslated") && n.size() == 3) {
            Matrix m = identity;
            m[12] = n[0], m[13] = n[1], m[14] = n[2];
            multiply(m, at);
        } else if ((name == "glScalef" || name == "glScaled") && n.size() == 3) {
            Matrix m = identity;
            m[0] = n[0], m[5] = n[1], m[10] = n[2];
            multiply(m, at);
        } else if ((name == "glRotatef" || name == "glRotated") && n.size() == 4) {
            multiply(rotation(n[0], n[1], n[2], n[3]), at);
        } else if (name == "glPushMatrix") {
            state_.stacks[state_.mode].push_back(current());
        } else if (name == "glPopMatrix") {
            if (state_.stacks[state_.mode].size() > 1)
                state_.stacks[state_.mode].pop_back();
            changed_view(at);
        } else if (name == "glViewport" && n.size() == 4) {
            std::copy(n.begin(), n.end(), state_.viewport.begin());
            // freeglut's own, on a resize, is no call of the program's.
            if (!call.fake && !call.stack.empty())
                state_.view_call = at;
        } else if (name == "glPointSize" && n.size() == 1) {
            state_.point_size = n[0];
            state_.point_size_call = at;
        } else if (name == "glLineWidth" && n.size() == 1) {
            state_.line_width = n[0];
            state_.line_width_call = at;
        } else if (name == "glShadeModel" && !args.empty()) {
            state_.smooth = args[0] != "GL_FLAT";
        } else if (name == "glBlendFunc" && args.size() == 2) {
            state_.blend_default = (args[0] == "GL_ONE" && args[1] == "GL_ZERO") ||
                                   (args[0] == "GL_SRC_ALPHA" && args[1] == "GL_ONE_MINUS_SRC_ALPHA");
        } else if (name == "glPolygonMode" && args.size() == 2) {
            state_.filled = args[1] == "GL_FILL";
        } else if ((name == "glEnable" || name == "glDisable") && !args.empty()) {
            if (name == "glEnable")
                state_.on[args[0]] = at;
            else
                state_.on.erase(args[0]);
        } else if (unfollowed.count(name) != 0 && frame_ != nullptr) {
            frame_->unread.push_back(name);
            frame_->last_draw_call = at;
            no_end();
        }
    }

    void multiply(const Matrix &m, size_t at)
    {
        current() = times(current(), m);
        changed_view(at);
    }

    // A drawing after the frame's flush is not flushed.
    void no_end()
    {
        frame_->end = FrameEnd::None;
        frame_->end_call = no_call;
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
        if (clip[3] <= 0) {
            behind_ = true;
        } else {
            v.x = vx + (clip[0] / clip[3] + 1) * vw / 2;
            v.y = vy + (clip[1] / clip[3] + 1) * vh / 2;
        }
        // A point outside the view is not drawn at all.
        const bool inside =
            clip[3] > 0 && std::abs(clip[0]) <= clip[3] && std::abs(clip[1]) <= clip[3] && std::abs(clip[2]) <= clip[3];
        pending_.push_back({v, inside});
    }

    void draw(const std::string &mode, size_t at)
    {
        if (frame_ == nullptr) {
            pending_.clear();
            return;
        }
        Primitive p;
        p.draw_call = at;
        p.view_call = state_.view_call;
        p.smooth = state_.smooth;
        std::vector<DrawnVertex> v;
        for (const auto &[vertex, inside] : pending_)
            if (mode != "GL_POINTS" || inside)
                v.push_back(vertex);
        const size_t n = v.size();
        // Flat shading gives a whole face or segment its provoking vertex's colour.
        const auto add = [&](std::initializer_list<size_t> which, size_t provoking) {
            for (const size_t k : which) {
                DrawnVertex vertex = v[k];
                if (!state_.smooth) {
                    vertex.colour = v[provoking].colour;
                    vertex.colour_call = v[provoking].colour_call;
                }
                p.vertices.push_back(vertex);
            }
        };
        if (mode == "GL_POINTS") {
            p.shape = Shape::Points;
            p.vertices = v;
            p.size = state_.point_size;
            p.size_call = state_.point_size_call;
        } else if (mode == "GL_LINES" || mode == "GL_LINE_STRIP" || mode == "GL_LINE_LOOP") {
            p.shape = Shape::Lines;
            p.size = state_.line_width;
            p.size_call = state_.line_width_call;
            if (mode == "GL_LINES")
                for (size_t k = 0; k + 1 < n; k += 2)
                    add({k, k + 1}, k + 1);
            else
                for (size_t k = 0; k + 1 < n; ++k)
                    add({k, k + 1}, k + 1);
            if (mode == "GL_LINE_LOOP" && n > 2)
                add({n - 1, 0}, 0);
        } else {
            p.shape = Shape::Fills;
            if (mode == "GL_TRIANGLES")
                for (size_t k = 0; k + 2 < n; k += 3)
                    add({k, k + 1, k + 2}, k + 2);
            else if (mode == "GL_TRIANGLE_STRIP")
                for (size_t k = 0; k + 2 < n; ++k)
                    add({k, k + 1, k + 2}, k + 2);
            else if (mode == "GL_TRIANGLE_FAN")
                for (size_t k = 1; k + 1 < n; ++k)
                    add({0, k, k + 1}, k + 1);
            else if (mode == "GL_QUADS")
                for (size_t k = 0; k + 3 < n; k += 4) {
                    add({k, k + 1, k + 2}, k + 3);
                    add({k, k + 2, k + 3}, k + 3);
                }
            else if (mode == "GL_QUAD_STRIP")
                for (size_t k = 0; k + 3 < n; k += 2) {
                    add({k, k + 1, k + 3}, k + 3);
                    add({k, k + 3, k + 2}, k + 3);
                }
            else if (mode == "GL_POLYGON")
                for (size_t k = 1; k + 1 < n; ++k)
                    add({0, k, k + 1}, 0);
        }
        pending_.clear();
        if (behind_ || !state_.filled)
            frame_->unread.push_back(behind_ ? "a vertex behind the eye" : "glPolygonMode");
        behind_ = false;
        if (p.vertices.empty())
            return;
        for (const auto &cap : looks) {
            const auto on = state_.on.find(cap.name);
            const bool touches = p.shape == Shape::Points  ? cap.points
                                 : p.shape == Shape::Lines ? cap.lines
                                                           : cap.fills;
            if (on == state_.on.end() || !touches)
                continue;
            const bool opaque =
                std::all_of(p.vertices.begin(), p.vertices.end(), [](const DrawnVertex &d) { return d.colour.a >= 1; });
            if (cap.name == std::string("GL_BLEND") && state_.blend_default && opaque)
                continue;
            p.on.insert(*on);
        }
        frame_->primitives.push_back(p);
        frame_->after_clears.push_back(frame_->clears.size());
        frame_->last_draw_call = at;
        no_end();
    }

    const std::vector<TracedCall> &calls_;
    std::vector<FrameEffect> frames_;
    FrameEffect *frame_ = nullptr;
    State state_;
    bool begun_ = false, behind_ = false;
    std::string begin_mode_;
    struct Pending {
        DrawnVertex vertex;
        bool inside;
    };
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
