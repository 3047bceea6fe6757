// What makes the toolkit call the display callback again, as the image's
// checks and the recorder of a reference use it.
#pragma once

#include "x_client.hpp"

#include <functional>
#include <ostream>
#include <vector>

// `round` lets a trigger vary, since resizing to the size a window already
// has does nothing.
struct Redisplay {
    const char *name;
    std::function<void(harness::XClient &, harness::WindowId, int round)> trigger;

    friend void PrintTo(const Redisplay &redisplay, std::ostream *os) { *os << redisplay.name; }
};

extern const std::vector<Redisplay> redisplays;
inline constexpr int redisplay_rounds = 3;
