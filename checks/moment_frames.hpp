// An animation's frames by moment, from a trace of it on the driven clock:
// the clock marks each of its moves in the trace, and the frame at a
// moment is the last one drawn before the next move.
#pragma once

#include "frame_effect.hpp"
#include "gl_trace.hpp"

#include <optional>
#include <vector>

struct MomentFrame {
    long ms = 0;
    std::vector<TracedCall> calls; // the trace up to the next move, which the effect's indexes are into
    FrameEffect effect;
};

// The frame at each moment that the trace marks, in order; a moment before
// which nothing was drawn has none.
std::vector<MomentFrame> moment_frames(const std::vector<TracedCall> &calls);
// The one at `ms`, if any.
std::optional<MomentFrame> frame_at(const std::vector<MomentFrame> &frames, long ms);
