// The keys that the input's checks press, in order, as the recorder of a
// reference presses them too.
#pragma once

inline constexpr const char *input_keys[] = {"Escape", "q",    "Return", "space", "a",
                                             "F1",     "Left", "Right",  "Up",    "Down"};
