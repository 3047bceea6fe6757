#include "moment_frames.hpp"

#include "contract.hpp"

#include <algorithm>
#include <string>

// How the driven clock marks its moves.
static const std::string moment_mark = harness::driven_clock::moment_mark;

std::vector<MomentFrame> moment_frames(const std::vector<TracedCall> &calls)
{
    std::vector<std::pair<long, size_t>> marks; // each move, and where in the trace
    for (size_t i = 0; i < calls.size(); ++i)
        if (const auto at = calls[i].text.find(moment_mark); at != std::string::npos)
            marks.emplace_back(std::stol(calls[i].text.substr(at + moment_mark.size())), i);
    std::vector<MomentFrame> frames;
    for (size_t m = 0; m < marks.size(); ++m) {
        const size_t until = m + 1 < marks.size() ? marks[m + 1].second : calls.size();
        MomentFrame frame;
        frame.ms = marks[m].first;
        frame.calls.assign(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(until));
        auto effects = frame_effects(frame.calls);
        if (effects.empty())
            continue;
        frame.effect = std::move(effects.back());
        frames.push_back(std::move(frame));
    }
    return frames;
}

std::optional<MomentFrame> frame_at(const std::vector<MomentFrame> &frames, long ms)
{
    // The first move to it: a moment may be asked again, with the clock still.
    const auto found = std::find_if(frames.begin(), frames.end(), [ms](const MomentFrame &f) { return f.ms == ms; });
    if (found == frames.end())
        return std::nullopt;
    return *found;
}
