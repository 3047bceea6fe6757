/*
 * Fills the table of named triggers, each acting on one window.
 */
#include "redisplays.hpp"

using harness::WindowId;
using harness::XClient;

const std::vector<Redisplay> redisplays = {
    {"Expose", [](XClient &x, WindowId w, int) { x.expose(w); }},
    {"UnmapAndMap", [](XClient &x, WindowId w, int) { x.remap(w); }},
    {"Resize",
     [](XClient &x, WindowId w, int round) {
         // Rounds 0, 1, 2 give 300x600, 800x400, 300x600: neighbours differ.
         if (round % 2 == 1)
             x.resize(w, 800, 400);
         else
             x.resize(w, 300, 600);
     }},
};
