// The exercise that a run checks, as its notes tell it (exercises/NAME/
// notes.json): its names, the advice for each fault the checks can find,
// the tolerance of its pictures and its rubric. Exercise 1's notes are
// built in; another exercise's are read from beside its reference.
#pragma once

#include "rubric.hpp"

#include "exercise_input.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace conform {

// Words in each language the notes give them in, by language code
// ("en", "pt_BR").
using Words = std::map<std::string, std::string>;

// What a student is told of one fault: what is wrong, the code that mends
// it, and where that code belongs in a source that the trace could not
// place: on the first line that holds `look_for`, before it or after it,
// or that line taken out.
struct Advice {
    Words what;
    std::string change;
    std::string look_for;
    Edit edit = Edit::Replace;
};

struct Exercise {
    // For machines: JUnit's class names, the first word of a grade's
    // summary.
    std::string id;
    Words name;                           // for the pages' headings
    std::map<std::string, Advice> advice; // by the contract's name of the fault
    std::optional<int> tolerance;         // of a colour channel, 0 to 255
    std::vector<std::string> require;     // calls the teacher requires (gluOrtho2D...)
    // The exercise's own input, played in place of the checks' own list.
    std::optional<harness::ExerciseInput> input;
    std::optional<Rubric> rubric;
};

// The notes in `text`, of the exercise `id`; nothing, with the reason in
// `error`, where they will not do. `name` is where they were read, for
// the reason.
std::optional<Exercise> parse_notes(const std::string &text, const std::string &id, const std::string &name,
                                    std::string &error);

// Exercise 1's, from exercises/exercicio1/notes.json.
const Exercise &exercise_1();

// The words in the reader's language, else in English, else "".
std::string in_reader_language(const Words &words);

// The name of the run's exercise, as the reader calls it.
std::string shown_exercise(const RunFacts &facts);

} // namespace conform
