// Points per behaviour, as a teacher grades: a rubric read from JSON,
// {"points": {"window": 1, "image": 2, ...}}, and a submission's grade by it.
// A behaviour passes only if every line of it passes, and then earns all its
// points; one that the rubric does not name is worth 0. One that only the
// exercise kept from being checked is excused: left out of the score.
#pragma once

#include "submission.hpp"

#include <optional>
#include <string>
#include <vector>

namespace conform {

struct Rubric {
    std::string name;                                   // its path, or "the default rubric"
    std::vector<std::pair<std::string, double>> points; // every behaviour, in the table's order
    double max_points() const;
};

// The one that ships (tools/conform/rubric.json), out of 10.
Rubric default_rubric();

// The rubric in `text`; nothing, with the reason in `error`, where it is not
// valid JSON, names a behaviour that is not one, or gives points that are
// not a number of zero or more.
std::optional<Rubric> parse_rubric(const std::string &text, const std::string &name, std::string &error);
std::optional<Rubric> read_rubric(const std::string &path, std::string &error);

// The grading stage: what the submission earns by the rubric.
Grades grade(const Submission &submission, const Rubric &rubric);

// What a score is out of, for a person: "input could not be checked for
// this exercise", or "nothing could be ..." where no behaviour could; ""
// where none was excused.
std::string excused_words(const Grades &grades);
// The same as a score's aside, " (...)", or "".
std::string excused_note(const Grades &grades);
// What stands in a score's place where the checker's trouble kept it from
// being graded: "incomplete: the checker's own trouble kept memory from
// being checked; run it again"; "" where it is graded.
std::string incomplete_words(const Grades &grades);

} // namespace conform
