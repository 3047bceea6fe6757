// From failed lines to causes: each fault the checks found, told once, in
// the exercise's words, with the code that fixes it, the line of the
// student's file it belongs on, and the behaviours and points it costs.
#pragma once

#include "exercise.hpp"
#include "submission.hpp"

#include <string>
#include <vector>

namespace conform {

// The submission's causes, worst first: the faults the checks found, each
// with the failed lines it explains, then each failure that none explains,
// as its own reason, in the words of the exercise's advice. Needs its
// lines and grades.
std::vector<Cause> find_causes(const Submission &submission, const Exercise &exercise = exercise_1());

// The reasons name the student's file as the student named it, not the
// copy that the build compiled ("yours.cpp:31").
void name_own_file(Submission &submission);

// "FILE:LINE" of the program's debug information as the student's file
// "yours.cpp:31"; empty where it is not in their file (a header's, say) or
// the submission is a program given as built.
std::string own_place(const Submission &submission, const std::string &where);

// The edit as results.json names it: "replace", "before", "after",
// "remove"; and back, Replace for a name it does not know.
const char *name_of(Edit edit);
Edit edit_named(const std::string &name);

// "main.cpp:27" as a person reads it: "main.cpp:27" or "after main.cpp:27".
std::string shown_place(const Cause &cause);
// What to do: "Change main.cpp:19 to: gluOrtho2D(...);", "Add after
// main.cpp:27: glFlush();"; empty where there is no code to give.
std::string change_words(const Cause &cause);
// "It costs: image, calls: 3 points (5 lines)".
std::string cost_words(const Cause &cause);
// The whole cause on one line, numbered: for reports of plain text.
std::string cause_line(const Submission &submission, size_t index);

} // namespace conform
