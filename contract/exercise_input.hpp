// An exercise's own input, as its notes give it and its record keeps it:
// steps played one after another (keys, clicks, drags, the wheel, a
// resize), each with the picture after it compared or not, and the keys
// that end the program, each tried in a run of its own. The same JSON in
// the notes and in the record, read and written here alone.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace harness {

enum class StepKind { Key, Click, Drag, Wheel, Resize };

struct InputStep {
    StepKind kind = StepKind::Key;
    std::string key;           // a key: its X keysym name ("r", "Escape")
    unsigned button = 1;       // a click or drag: 1 left, 2 middle, 3 right; the wheel: 4 up, 5 down
    double x = 0, y = 0;       // where a click lands, or a drag starts: fractions of the window from its top left
    double to_x = 0, to_y = 0; // where a drag ends
    int width = 0, height = 0; // a resize's client area
    bool compare = true;       // whether the picture after it is the reference's
    bool operator==(const InputStep &other) const;
};

struct ExerciseInput {
    std::vector<InputStep> steps;
    std::vector<std::string> ending_keys;
    bool operator==(const ExerciseInput &other) const
    {
        return steps == other.steps && ending_keys == other.ending_keys;
    }
};

// The input in `text`, JSON (the notes' "input"), or nothing, with what is wrong
// in `error`.
std::optional<ExerciseInput> parse_input(const std::string &text, std::string &error);
std::string input_json(const ExerciseInput &input);

// The step as a person reads it: "the key r", "a right click at (25%, 20%)".
std::string describe(const InputStep &step);

} // namespace harness
