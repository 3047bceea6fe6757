#include "summary.hpp"

#include "contract.hpp"
#include "language.hpp"
#include "printable.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace conform {

// Filled during static initialization, so a static initializer in another source file can't rely
// on it being ready.
const std::vector<std::string> behaviours = [] {
    std::vector<std::string> names;
    names.reserve(harness::behaviour_table.size());
    for (const auto &row : harness::behaviour_table)
        names.emplace_back(row.name);
    return names;
}();
const std::vector<std::string> desktops = [] {
    std::vector<std::string> labels;
    labels.reserve(harness::desktop_table.size());
    for (const auto &row : harness::desktop_table)
        labels.emplace_back(row.label);
    return labels;
}();

// Gives the position of the item, or order.size() when it is absent; callers compare with size()
// to spot an unknown name.
template <typename T> static size_t rank(const std::vector<T> &order, const T &item)
{
    return static_cast<size_t>(std::find(order.begin(), order.end(), item) - order.begin());
}

void summarize(Submission &submission)
{
    std::map<std::pair<size_t, std::pair<size_t, std::string>>, Line> lines;
    for (const auto &result : submission.results) {
        // A check of no known behaviour is the checker's error, said by
        // checker_errors; one that did not pass still counts, under its line.
        if (rank(behaviours, result.behaviour) == behaviours.size() && result.status == Status::Pass)
            continue;
        Line &line = lines[{rank(behaviours, result.behaviour), {rank(desktops, result.desktop), result.desktop}}];
        line.behaviour = result.behaviour;
        line.desktop = result.desktop;
        ++line.checks;
        if (result.status == Status::Pass) {
            ++line.passed;
            continue;
        }
        line.not_passed.push_back(&result);
        if (result.status > line.status) {
            line.status = result.status;
            // The check's name is for the details, not for the student.
            line.reason = harness::printable(result.reason);
        }
    }
    submission.lines.clear();
    for (auto &[key, line] : lines) {
        line.exercise_gap = line.status == Status::NotChecked &&
                            std::all_of(line.not_passed.begin(), line.not_passed.end(), [](const CheckResult *r) {
                                return r->status == Status::NotChecked && r->exercise_gap;
                            });
        submission.lines.push_back(line);
    }
}

std::string shown_reason(const Line &line)
{
    if (!line.exercise_gap)
        return line.reason;
    // TRANSLATORS: a line's reason, where the exercise kept it from being
    // checked, not the student's program.
    return format(_("%s (the exercise's, not yours: it costs no points)"), line.reason.c_str());
}

std::string checker_errors(const Submission &submission)
{
    std::string errors;
    std::set<std::string> judged;
    // Only a check that ran to its end says what the checks are: one that
    // died (out of time, killed, its server gone before it declared) is
    // the machine's trouble, its own line's, and may never have got as far
    // as saying.
    bool all_ended = true;
    for (const auto &result : submission.results) {
        if (result.status == Status::Timeout || result.status == Status::Crash ||
            result.status == Status::CheckerError) {
            all_ended = false;
            continue;
        }
        if (rank(behaviours, result.behaviour) == behaviours.size())
            errors += "the check " + result.check + " declares no known behaviour (\"" + result.behaviour + "\")\n";
        judged.insert(result.behaviour);
    }
    for (const auto &behaviour : behaviours)
        if (all_ended && judged.count(behaviour) == 0)
            errors += "no check judges " + behaviour + "\n";
    return errors;
}

std::string counts(const Submission &submission)
{
    size_t passed = 0, failed = 0, not_checked = 0, gaps = 0, trouble = 0;
    for (const auto &line : submission.lines)
        (line.status == Status::Pass           ? passed
         : line.exercise_gap                   ? gaps
         : line.status == Status::NotChecked   ? not_checked
         : line.status == Status::CheckerError ? trouble
                                               : failed) += 1;
    // TRANSLATORS: lines of the report that passed, then failed, not checked
    // and with a checker error: "14 passed, 9 failed, 1 not checked".
    std::string text = format(ngettext("%zu passed", "%zu passed", passed), passed) +
                       format(ngettext(", %zu failed", ", %zu failed", failed), failed);
    if (not_checked > 0)
        text += format(ngettext(", %zu not checked", ", %zu not checked", not_checked), not_checked);
    if (gaps > 0)
        text +=
            format(ngettext(", %zu not checked for this exercise", ", %zu not checked for this exercise", gaps), gaps);
    if (trouble > 0)
        text += format(ngettext(", %zu checker error", ", %zu checker errors", trouble), trouble);
    return text;
}

} // namespace conform
