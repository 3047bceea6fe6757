// What a frame does, from the GL calls of a trace: the fixed-function state
// that each draw meets, wherever the program set it (display, reshape, an
// init function, main), and each primitive carried to window pixels. Two
// programs written differently have the same effect where they draw the
// same picture, and that is what the calls check compares.
#pragma once

#include "gl_trace.hpp"

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

inline constexpr size_t no_call = static_cast<size_t>(-1);

struct Rgba {
    double r = 1, g = 1, b = 1, a = 1;
};

// A vertex as drawn: in window pixels from the bottom-left corner, with the
// colour it was given, and the calls (indexes into the trace) that gave both.
struct DrawnVertex {
    double x = 0, y = 0;
    std::array<double, 2> given{}; // as the program gave it, before any matrix
    Rgba colour;
    size_t vertex_call = no_call, colour_call = no_call;
};

enum class Shape { Points, Lines, Fills };

struct Primitive {
    Shape shape = Shape::Points;
    // Points: one vertex each; lines: two per segment; fills: three per triangle.
    std::vector<DrawnVertex> vertices;
    double size = 1; // the point size, or the line width
    // The capabilities on (glEnable) that change how it looks, by the call that set each.
    std::map<std::string, size_t> on;
    size_t draw_call = no_call, view_call = no_call, size_call = no_call;
};

struct Clear {
    Rgba colour;
    size_t call = no_call, colour_call = no_call;
};

enum class FrameEnd { None, Flush, Swap };

struct FrameEffect {
    std::vector<Clear> clears; // of the colour buffer
    // Each primitive with where it falls among the clears: drawn after
    // `after_clears` of them.
    std::vector<Primitive> primitives;
    std::vector<size_t> after_clears;
    // What last sent the frame to the screen after its last drawing, if anything.
    FrameEnd end = FrameEnd::None;
    size_t last_draw_call = no_call; // the frame's last clear or draw
    // What it drew that cannot be followed here (a buffer object, a
    // texture), by name: then its primitives are not compared.
    std::vector<std::string> unread;
    // How many times the window had been reshaped before it: once for its
    // first showing, then once for each resize.
    size_t reshapes = 0;
};

// The effect of every display call among `calls`, in order. State set
// outside display carries into the frames after it.
std::vector<FrameEffect> frame_effects(const std::vector<TracedCall> &calls);

// Where freeglut made a call from: its redraw of the window (the display
// callback), its handling of a resize (the reshape callback, or its own
// glViewport), or anywhere else.
enum class MadeIn { Elsewhere, Display, Reshape };
MadeIn made_in(const TracedCall &call);

// A call written as `apitrace dump` writes it: for an exercise written down
// as its calls.
TracedCall traced(const std::string &text, MadeIn where);
