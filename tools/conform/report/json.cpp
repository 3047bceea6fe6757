#include "json.hpp"

#include "causes.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace conform {

// A check that did not pass, all it said and saw: enough for a merge of
// runs to write every report again. Paths are from the class's folder.
static nlohmann::json check_entry(const std::string &out, const CheckResult &r)
{
    nlohmann::json pictures = nlohmann::json::array();
    std::transform(r.pictures.begin(), r.pictures.end(), std::back_inserter(pictures),
                   [&](const std::string &p) { return within(out, p); });
    return {{"check", r.check},     {"status", label(r.status)},
            {"reason", r.reason},   {"details", within(out, r.details)},
            {"pictures", pictures}, {"exercise_gap", r.exercise_gap}};
}

void write_results(const Outcome &outcome, FILE *to)
{
    const auto &facts = outcome.facts;
    const auto &submissions = outcome.submissions;
    nlohmann::json all = {{"sandboxed", facts.sandboxed},
                          {"sandbox", facts.sandbox},
                          {"sandbox_lacks", facts.lacks},
                          {"sandbox_bounds", facts.bounds},
                          {"sandbox_layers", facts.layers},
                          {"rubric", facts.rubric},
                          {"exercise", facts.exercise},
                          {"exercise_name", facts.exercise_name},
                          {"submissions", nlohmann::json::array()}};
    if (!outcome.checker_error.empty())
        all["checker_error"] = outcome.checker_error;
    if (!outcome.refused.empty())
        all["refused"] = outcome.refused;
    for (const auto &s : submissions) {
        nlohmann::json entry = {
            {"name", s.name},       {"given", s.given},        {"page", s.name + "/index.html"}, {"passed", s.passed()},
            {"seconds", s.seconds}, {"score", s.grades.score}, {"max_score", s.grades.max_score}};
        // Its score is no grade until it is run again.
        if (s.grades.incomplete)
            entry["incomplete"] = true;
        if (!s.unusable().empty())
            entry["unusable"] = s.unusable();
        if (!s.checker_error().empty())
            entry["checker_error"] = s.checker_error();
        if (!s.not_checked().empty())
            entry["not_checked"] = s.not_checked();
        entry["behaviours"] = nlohmann::json::array();
        for (const auto &line : s.lines) {
            nlohmann::json checks = nlohmann::json::array();
            std::transform(line.not_passed.begin(), line.not_passed.end(), std::back_inserter(checks),
                           [&](const CheckResult *r) { return check_entry(outcome.out, *r); });
            entry["behaviours"].push_back({{"behaviour", line.behaviour},
                                           {"desktop", line.desktop},
                                           {"status", label(line.status)},
                                           {"reason", line.reason},
                                           {"checks", line.checks},
                                           {"passed", line.passed},
                                           {"exercise_gap", line.exercise_gap},
                                           {"not_passed", checks}});
        }
        entry["causes"] = nlohmann::json::array();
        for (const auto &c : s.causes)
            entry["causes"].push_back({{"fault", c.fault},
                                       {"what", c.what},
                                       {"change", c.change},
                                       {"where", c.where},
                                       {"after", c.edit == Edit::After},
                                       {"edit", name_of(c.edit)},
                                       {"behaviours", c.behaviours},
                                       {"points", c.points}});
        entry["points"] = nlohmann::json::array();
        for (const auto &g : s.grades.behaviours) {
            entry["points"].push_back({{"behaviour", g.behaviour},
                                       {"passed", g.passed},
                                       {"excused", g.excused},
                                       {"points", g.points},
                                       {"max_points", g.max_points}});
            if (g.incomplete)
                entry["points"].back()["incomplete"] = true;
        }
        all["submissions"].push_back(entry);
    }
    // Whatever bytes a program printed, the file is valid UTF-8.
    std::fprintf(to, "%s\n", all.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
}

} // namespace conform
