// Gradescope's results.json, as its autograder documentation gives it: a
// test for each behaviour with its points and status and, in Markdown, the
// reason of each of its lines; the score and the time it took.
#pragma once

#include "report.hpp"

#include <cstdio>
#include <string>

namespace conform {

// Of the one submission; where the run stopped, a score of 0 and no tests,
// with the reason.
void write_gradescope(const Outcome &outcome, FILE *to);

// Markdown that shows `text` as it is: no markup, no HTML.
std::string markdown_text(const std::string &text);

} // namespace conform
