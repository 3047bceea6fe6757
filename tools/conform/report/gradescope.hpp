// Gradescope's results.json, as its autograder documentation gives it: a
// test for each behaviour with its points and status and, in Markdown, the
// reason of each of its lines; the score and the time it took.
#pragma once

#include "submission.hpp"

#include <string>

namespace conform {

void write_gradescope(const std::string &path, const Submission &submission, const RunFacts &facts);

// Gradescope's results.json for a submission that holds no one source to
// check: `why` says what it holds.
void write_gradescope_refusal(const std::string &path, const std::string &why, const RunFacts &facts);

// Markdown that shows `text` as it is: no markup, no HTML.
std::string markdown_text(const std::string &text);

} // namespace conform
