#include "rubric.hpp"

#include "default_rubric.hpp" // made from rubric.json

#include "contract.hpp"
#include "language.hpp"
#include "posix.hpp"

#include <filesystem>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <stdexcept>

#include <unistd.h>

namespace conform {

double Rubric::max_points() const
{
    // The start must be 0.0: accumulate keeps its sum in the type of that argument, and an int 0
    // would turn 0.5 + 0.5 into 0.
    return std::accumulate(points.begin(), points.end(), 0.0,
                           [](double sum, const auto &item) { return sum + item.second; });
}

static std::string known_behaviours()
{
    std::string list;
    for (const auto &row : harness::behaviour_table)
        list += (list.empty() ? "" : ", ") + std::string(row.name);
    return list;
}

std::optional<Rubric> parse_rubric(const std::string &text, const std::string &name, std::string &error)
{
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error &e) {
        // "[json.exception.parse_error.101] parse error at line 1, ...": the
        // words after the library's tag.
        const std::string what = e.what();
        // The + 2 steps over the "] " that closes the library's tag.
        error = format(_("%s is not valid JSON (%s)"), name.c_str(), what.substr(what.find(']') + 2).c_str());
        return std::nullopt;
    }
    // The order matters: operator[] with a key throws on JSON that is not an object, and would add
    // a null "points" to an object that lacks it.
    if (!json.is_object() || !json.contains("points") || !json["points"].is_object()) {
        error = format(_("%s gives no \"points\": it must read {\"points\": {\"window\": 1, \"image\": 2, ...}}"),
                       name.c_str());
        return std::nullopt;
    }
    const auto &given = json["points"];
    for (const auto &item : given.items()) {
        const std::string &behaviour = item.key();
        const auto &value = item.value();
        const bool known = std::any_of(harness::behaviour_table.begin(), harness::behaviour_table.end(),
                                       [&](const auto &row) { return behaviour == row.name; });
        if (!known) {
            error = format(_("%s names \"%s\", which is no behaviour; the behaviours are %s"), name.c_str(),
                           behaviour.c_str(), known_behaviours().c_str());
            return std::nullopt;
        }
        // is_number comes first, because get<double> throws on a string or another type that is no
        // number.
        if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() < 0) {
            error = format(_("%s gives \"%s\" %s, not a number of points, 0 or more"), name.c_str(), behaviour.c_str(),
                           value.dump().c_str());
            return std::nullopt;
        }
    }
    Rubric rubric;
    rubric.name = name;
    // Walking the table, not the JSON, sets the order and gives 0 to what the rubric leaves out:
    // {"points": {"image": 2}} makes image worth 2 and the others 0.
    for (const auto &row : harness::behaviour_table)
        rubric.points.emplace_back(row.name, given.contains(row.name) ? given[row.name].get<double>() : 0.0);
    return rubric;
}

std::optional<Rubric> read_rubric(const std::string &path, std::string &error)
{
    if (access(path.c_str(), R_OK) != 0) {
        error = format(_("cannot read the rubric %s"), path.c_str());
        return std::nullopt;
    }
    // The full path serves as the name while parsing, so an error tells the teacher which file is
    // meant; only a rubric that parsed is renamed below.
    auto rubric = parse_rubric(harness::read_file(path), path, error);
    // Shown to students by its own name: where it lies on a server is none
    // of theirs.
    if (rubric)
        rubric->name = std::filesystem::path(path).filename().string();
    return rubric;
}

Rubric default_rubric()
{
    std::string error;
    const auto rubric = parse_rubric(default_rubric_json, N_("the default rubric"), error);
    // The text is built into the program, so no user's input can cause this failure: it is thrown
    // as an error of the program itself.
    if (!rubric)
        throw std::logic_error(error);
    return *rubric;
}

Grades grade(const Submission &submission, const Rubric &rubric)
{
    Grades grades;
    grades.rubric = rubric.name;
    for (const auto &[behaviour, points] : rubric.points) {
        BehaviourGrade g;
        g.behaviour = behaviour;
        g.max_points = points;
        const auto is_it = [&, name = behaviour](const Line &l) { return l.behaviour == name; };
        const auto all_its = [&](const auto &holds) {
            return std::all_of(submission.lines.begin(), submission.lines.end(),
                               [&](const Line &l) { return !is_it(l) || holds(l); });
        };
        const bool judged =
            submission.checked() && std::any_of(submission.lines.begin(), submission.lines.end(), is_it);
        g.passed = judged && all_its([](const Line &l) { return l.status == Status::Pass; });
        // What the exercise alone kept unchecked is no fault of the
        // student's: the score is out of what could be checked.
        g.excused = judged && !g.passed && all_its([](const Line &l) { return l.costs_nothing(); });
        // Where the checker's trouble alone kept it from passing, it is
        // no grade yet; a line the submission failed loses it all the same.
        g.incomplete = judged && !g.passed && !g.excused &&
                       all_its([](const Line &l) { return l.costs_nothing() || l.status == Status::CheckerError; });
        grades.incomplete = grades.incomplete || g.incomplete;
        g.points = g.passed ? points : 0;
        grades.score += g.points;
        grades.max_score += g.excused ? 0 : g.max_points;
        grades.behaviours.push_back(g);
    }
    grades.incomplete = grades.incomplete || !submission.checker_error().empty();
    return grades;
}

std::string excused_words(const Grades &grades)
{
    std::vector<std::string> names;
    for (const auto &g : grades.behaviours)
        if (g.excused)
            names.push_back(g.behaviour);
    if (names.empty())
        return "";
    if (names.size() == grades.behaviours.size())
        return _("nothing could be checked for this exercise");
    std::string list;
    for (const auto &name : names)
        list += (list.empty() ? "" : ", ") + shown_name(name);
    // TRANSLATORS: behaviours left out of the score, as the exercise kept
    // them from being checked: "input could not be checked for this exercise".
    return format(ngettext("%s could not be checked for this exercise", "%s could not be checked for this exercise",
                           names.size()),
                  list.c_str());
}

std::string incomplete_words(const Grades &grades)
{
    if (!grades.incomplete)
        return "";
    std::vector<std::string> names;
    for (const auto &g : grades.behaviours)
        if (g.incomplete)
            names.push_back(shown_name(g.behaviour));
    if (names.empty())
        return _("incomplete: the checker's own trouble kept it from being checked; run it again");
    std::string list;
    for (const auto &name : names)
        list += (list.empty() ? "" : ", ") + name;
    // TRANSLATORS: a grade that is none yet: "incomplete: the checker's own
    // trouble kept memory from being checked; run it again".
    return format(ngettext("incomplete: the checker's own trouble kept %s from being checked; run it again",
                           "incomplete: the checker's own trouble kept %s from being checked; run it again",
                           names.size()),
                  list.c_str());
}

std::string excused_note(const Grades &grades)
{
    const std::string excused = excused_words(grades);
    return excused.empty() ? "" : " (" + excused + ")";
}

} // namespace conform
