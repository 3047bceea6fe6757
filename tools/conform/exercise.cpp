#include "exercise.hpp"

#include "exercise_1_notes.hpp" // made from exercises/exercicio1/notes.json

#include "contract.hpp"
#include "language.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <map>
#include <stdexcept>

namespace conform {

using nlohmann::json;

namespace {

// Each check below names what is wrong; the first such is the error.
struct NotesError {
    std::string why;
};

[[noreturn]] void refuse(const std::string &why)
{
    throw NotesError{why};
}

Words words_of(const json &value, const std::string &what)
{
    // An empty object is refused too, so accepted words hold at least one language.
    if (!value.is_object() || value.empty())
        refuse(format(_("%s gives words by language, as {\"en\": \"...\", \"pt_BR\": \"...\"}"), what.c_str()));
    Words words;
    for (const auto &[language, text] : value.items()) {
        if (!text.is_string())
            refuse(format(_("%s gives %s no words"), what.c_str(), language.c_str()));
        words[language] = text.get<std::string>();
    }
    return words;
}

// The keys that say where the change goes, as true or false.
const std::map<std::string, Edit> edits = {{"before", Edit::Before}, {"after", Edit::After}, {"remove", Edit::Remove}};

// One of the advice's fields besides what: the code, the line to look
// for, or where the change goes.
void take_field(Advice &advice, const std::string &what, const std::string &key, const json &field)
{
    if (const auto edit = edits.find(key); edit != edits.end()) {
        if (!field.is_boolean())
            refuse(format(_("%s.%s is true or false"), what.c_str(), key.c_str()));
        if (field.get<bool>() && advice.edit != Edit::Replace)
            refuse(format(_("%s says only one of before, after and remove"), what.c_str()));
        if (field.get<bool>())
            advice.edit = edit->second;
    } else if (key == "change" || key == "look_for") {
        if (!field.is_string())
            refuse(format(_("%s.%s is a text"), what.c_str(), key.c_str()));
        (key == "change" ? advice.change : advice.look_for) = field.get<std::string>();
    } else {
        refuse(format(_("%s names \"%s\"; advice gives what, change, look_for, and before, after or remove"),
                      what.c_str(), key.c_str()));
    }
}

Advice advice_of(const std::string &fault, const json &value)
{
    const std::string what = "advice." + fault;
    if (!harness::fault_named(fault)) {
        std::string faults;
        for (const auto &row : harness::fault_table)
            faults += (faults.empty() ? "" : ", ") + std::string(row.name);
        refuse(format(_("\"%s\" is no fault the checks find; they are %s"), fault.c_str(), faults.c_str()));
    }
    if (!value.is_object() || !value.contains("what"))
        refuse(format(_("%s gives no \"what\": what is wrong, in words by language"), what.c_str()));
    Advice advice;
    advice.what = words_of(value.at("what"), what + ".what");
    for (const auto &[key, field] : value.items())
        if (key != "what")
            take_field(advice, what, key, field);
    return advice;
}

// Names of calls, and nothing that reads as more than one.
std::vector<std::string> required_calls(const json &value)
{
    const auto is_name = [](const json &v) {
        if (!v.is_string() || v.get<std::string>().empty())
            return false;
        const std::string n = v.get<std::string>();
        return std::all_of(n.begin(), n.end(),
                           [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; });
    };
    if (!value.is_array() || !std::all_of(value.begin(), value.end(), is_name))
        refuse(_("require is a list of the names of calls, such as [\"gluOrtho2D\"]"));
    return value.get<std::vector<std::string>>();
}

harness::ExerciseInput input_of(const json &value)
{
    std::string error;
    auto input = harness::parse_input(value.dump(), error);
    if (!input)
        refuse(error);
    return *input;
}

Exercise exercise_of(const json &notes, const std::string &id, const std::string &name)
{
    if (!notes.is_object())
        refuse(_("they are not a JSON object"));
    Exercise exercise;
    exercise.id = id;
    for (const auto &[key, value] : notes.items()) {
        if (key == "name") {
            exercise.name = words_of(value, "name");
        } else if (key == "advice") {
            if (!value.is_object())
                refuse(_("advice is an object of faults"));
            for (const auto &[fault, advice] : value.items())
                exercise.advice[fault] = advice_of(fault, advice);
        } else if (key == "tolerance") {
            if (!value.is_number_integer() || value.get<int>() < 0 || value.get<int>() > 255)
                refuse(_("the tolerance is a whole number from 0 to 255"));
            exercise.tolerance = value.get<int>();
        } else if (key == "require") {
            exercise.require = required_calls(value);
        } else if (key == "input") {
            exercise.input = input_of(value);
        } else if (key == "rubric") {
            std::string error;
            exercise.rubric = parse_rubric(value.dump(), name, error);
            if (!exercise.rubric)
                refuse(error);
        } else {
            refuse(format(
                _("\"%s\" is nothing the notes hold: they hold name, advice, tolerance, require, input and rubric"),
                key.c_str()));
        }
    }
    return exercise;
}

} // namespace

std::optional<Exercise> parse_notes(const std::string &text, const std::string &id, const std::string &name,
                                    std::string &error)
{
    const json notes = json::parse(text, nullptr, false);
    // Tested before exercise_of, which would report broken JSON as merely not an object.
    if (notes.is_discarded()) {
        error = format(_("%s is not valid JSON"), name.c_str());
        return std::nullopt;
    }
    try {
        return exercise_of(notes, id, name);
    } catch (const NotesError &e) {
        // TRANSLATORS: "exercises/x/notes.json: the tolerance is ...".
        error = format(_("%s: %s"), name.c_str(), e.why.c_str());
        return std::nullopt;
    }
}

const Exercise &exercise_1()
{
    // Built at the first call and shared afterwards; if the notes are refused, the throw leaves it
    // unbuilt and the next call tries again.
    static const Exercise built_in = [] {
        std::string error;
        auto notes = parse_notes(exercise_1_notes_json, "exercicio1", "exercises/exercicio1/notes.json", error);
        if (!notes)
            throw std::logic_error(error);
        return *notes;
    }();
    return built_in;
}

std::string in_reader_language(const Words &words)
{
    for (const std::string &language : {harness::language_code(), std::string("en")})
        if (const auto found = words.find(language); found != words.end())
            return found->second;
    // With neither language there, the first by code is taken: words in pt_BR alone still reach a
    // reader of another language.
    return words.empty() ? "" : words.begin()->second;
}

std::string shown_exercise(const RunFacts &facts)
{
    return in_reader_language(facts.exercise_name.empty() ? exercise_1().name : facts.exercise_name);
}

} // namespace conform
