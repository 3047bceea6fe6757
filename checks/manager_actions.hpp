// What a stacking window manager (openbox) does to a window for the user,
// as its checks and the recorder of a reference have it done.
#pragma once

#include "x_client.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <utility>
#include <vector>

struct Extents {
    long left = 0, right = 0, top = 0, bottom = 0;
};

// Waits until the manager has framed the window and says how thick the
// frame is.
::testing::AssertionResult wait_until_framed(harness::XClient &x, harness::WindowId window, Extents &extents);

// An action of the manager's, and how to tell it is done.
struct ManagerAction {
    const char *name;
    std::function<::testing::AssertionResult(harness::XClient &, harness::WindowId)> act;

    friend void PrintTo(const ManagerAction &a, std::ostream *os) { *os << a.name; }
};

// Iconify and restore, move, maximize.
extern const std::vector<ManagerAction> manager_actions;

// Maximized, the frame fills the work area, so the client area is the work
// area less the frame's edges.
std::pair<int, int> maximized_size(harness::XClient &x, harness::WindowId w);
::testing::AssertionResult maximize(harness::XClient &x, harness::WindowId w);
