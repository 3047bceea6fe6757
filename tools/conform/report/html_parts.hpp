// What both pages are made of: text made safe for HTML, a status's colour,
// a line's anchor, the head with the style sheet, the sandbox's words, and a
// submission's score and points.
#pragma once

#include "submission.hpp"

#include <string>

namespace conform {

// The text, safe inside an element or an attribute's quotes.
std::string escape(const std::string &text);
// The status's class in page.css: "PASS", "NOT-CHECKED", ...
std::string css_class(Status status);
// A line's anchor on its submission's page: "image-openbox".
std::string anchor(const Line &line);
// The page's start, to its <body>, with the style sheet inside.
std::string head(const std::string &title);
// What the programs ran in, in one paragraph.
std::string sandbox_note(const RunFacts &facts);
// "7.5 of 10", by the rubric; "incomplete" where the checker's trouble
// kept it from being graded.
std::string score_of(const Submission &s);
// What the rubric gave the behaviour, if it is graded.
const BehaviourGrade *grade_of(const Submission &s, const std::string &behaviour);
// The points of a behaviour, "2/2" or "0/2"; one the exercise kept from
// being checked counts none.
std::string points_of(const Submission &s, const std::string &behaviour);

} // namespace conform
