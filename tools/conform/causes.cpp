#include "causes.hpp"

#include "contract.hpp"
#include "language.hpp"
#include "printable.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace conform {

using harness::Fault;

namespace {

// The faults that explain another where both are found: a symptom is only
// what was seen of one of them. (What each fault is, and what mends it, is
// the exercise's to say: its notes' advice.)
const std::vector<std::pair<Fault, std::vector<Fault>>> explained_by = {
    {Fault::NoFlush, {Fault::DoubleBuffered}},
    {Fault::NothingShown, {Fault::DoubleBuffered, Fault::NoFlush, Fault::ClearColour}},
    {Fault::PictureDiffers,
     {Fault::DoubleBuffered, Fault::NoFlush, Fault::View, Fault::NoLoadIdentity, Fault::PointPlace, Fault::PointSize,
      Fault::PointColour, Fault::ClearColour, Fault::Frame, Fault::WindowSize, Fault::DisplayMode, Fault::Motion}},
    {Fault::PointsAstray,
     {Fault::DoubleBuffered, Fault::NoFlush, Fault::View, Fault::NoLoadIdentity, Fault::PointPlace, Fault::PointSize,
      Fault::PointColour, Fault::ClearColour, Fault::Frame}},
};

const std::vector<Fault> &explainers_of(Fault fault)
{
    static const std::vector<Fault> none;
    const auto found =
        std::find_if(explained_by.begin(), explained_by.end(), [&](const auto &row) { return row.first == fault; });
    return found == explained_by.end() ? none : found->second;
}

// The exercise's advice for a fault, if its notes give any.
const Advice *advice_for(const Exercise &exercise, Fault fault)
{
    const auto found = exercise.advice.find(harness::name_of(fault));
    return found == exercise.advice.end() ? nullptr : &found->second;
}

// Only what was seen of a fault, not one itself.
bool symptom(Fault fault)
{
    return fault == Fault::NothingShown || fault == Fault::PointsAstray || fault == Fault::PictureDiffers;
}

bool failed(Status status)
{
    return status == Status::Fail || status == Status::Timeout || status == Status::Crash;
}

// The given file's own name, as the student named it.
std::string own_name(const Submission &s)
{
    return std::filesystem::path(s.given).filename().string();
}

// The first line of the student's source that holds `text`, as "FILE:LINE".
std::string line_holding(const Submission &s, const std::string &text)
{
    if (!s.from_source || text.empty())
        return "";
    std::ifstream in(s.path);
    size_t number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        const auto code = line.find_first_not_of(" \t");
        if (code != std::string::npos && line.compare(code, 2, "//") != 0 && line.find(text) != std::string::npos)
            return own_name(s) + ":" + std::to_string(number);
    }
    return "";
}

// The code on line `number` of the student's source, without its indent.
std::string code_on(const Submission &s, size_t number)
{
    std::ifstream in(s.path);
    std::string line;
    for (size_t n = 0; n < number && std::getline(in, line);)
        ++n;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    const auto code = line.find_first_not_of(" \t");
    return code == std::string::npos ? "" : line.substr(code);
}

} // namespace

std::string own_place(const Submission &s, const std::string &where)
{
    const auto colon = where.rfind(':');
    if (!s.from_source || s.build.source.empty() || colon == std::string::npos)
        return "";
    const std::filesystem::path file = where.substr(0, colon);
    if (file != s.build.source && file.filename() != std::filesystem::path(s.build.source).filename())
        return ""; // a header's, say
    return own_name(s) + where.substr(colon);
}

static const std::pair<Edit, const char *> edit_names[] = {
    {Edit::Replace, "replace"}, {Edit::Before, "before"}, {Edit::After, "after"}, {Edit::Remove, "remove"}};

const char *name_of(Edit edit)
{
    for (const auto &[e, name] : edit_names)
        if (e == edit)
            return name;
    return "replace";
}

Edit edit_named(const std::string &name)
{
    for (const auto &[e, n] : edit_names)
        if (n == name)
            return e;
    return Edit::Replace;
}

std::string shown_place(const Cause &cause)
{
    if (cause.where.empty())
        return "";
    // TRANSLATORS: where a missing call belongs: "after main.cpp:27".
    if (cause.edit == Edit::After)
        return format(_("after %s"), cause.where.c_str());
    // TRANSLATORS: where a missing call belongs: "before main.cpp:17".
    return cause.edit == Edit::Before ? format(_("before %s"), cause.where.c_str()) : cause.where;
}

std::string change_words(const Cause &c)
{
    if (c.edit == Edit::Remove && !c.where.empty())
        // TRANSLATORS: "Remove main.cpp:40: glutInitWindowPosition(100, 100);".
        return c.change.empty() ? format(_("Remove %s"), c.where.c_str())
                                : format(_("Remove %s: %s"), c.where.c_str(), c.change.c_str());
    if (c.change.empty())
        return c.where.empty() ? "" : format(_("At: %s"), shown_place(c).c_str());
    // Code of several lines starts on a line of its own.
    const std::string code = c.change.find('\n') == std::string::npos ? c.change : "\n" + c.change;
    if (c.where.empty())
        return format(_("Write: %s"), code.c_str());
    // TRANSLATORS: "Add after main.cpp:27: glFlush();", "Add before main.cpp:17: glLoadIdentity();".
    if (c.edit == Edit::After)
        return format(_("Add after %s: %s"), c.where.c_str(), code.c_str());
    if (c.edit == Edit::Before)
        return format(_("Add before %s: %s"), c.where.c_str(), code.c_str());
    return format(_("Change %s to: %s"), c.where.c_str(), code.c_str());
}

std::string cost_words(const Cause &c)
{
    if (c.lines.empty())
        // TRANSLATORS: "It costs: 10 points: nothing could be checked".
        return format(_("It costs: %s: nothing could be checked"), shown_points(c.points).c_str());
    std::string names;
    for (const auto &b : c.behaviours)
        names += (names.empty() ? "" : ", ") + shown_name(b);
    // TRANSLATORS: "It costs: image, calls: 3 points (5 lines)".
    return format(ngettext("It costs: %s: %s (%zu line)", "It costs: %s: %s (%zu lines)", c.lines.size()),
                  names.c_str(), shown_points(c.points).c_str(), c.lines.size());
}

std::string cause_line(const Submission &s, size_t index)
{
    const Cause &c = s.causes.at(index);
    const std::string change = change_words(c);
    // TRANSLATORS: "CAUSE 1 of 2: display never calls glFlush, ...".
    return format(_("CAUSE %zu of %zu: %s"), index + 1, s.causes.size(), c.what.c_str()) +
           (change.empty() ? "" : " \u2014 " + change) + " \u2014 " + cost_words(c);
}

namespace {

// Keyed by the fault's rank, or, for a failure none explains, by its reason.
using CauseKey = std::pair<size_t, std::string>;

// The faults found by the checks that failed, symptoms apart.
std::set<Fault> found_faults(const Submission &s)
{
    std::set<Fault> found;
    for (const auto &result : s.results)
        if (failed(result.status))
            for (const auto &finding : result.findings)
                if (const auto fault = harness::fault_named(finding.fault); fault && !symptom(*fault))
                    found.insert(*fault);
    return found;
}

// A fault, or a symptom, as the fault found that explains it.
std::optional<Fault> explained(Fault fault, const std::set<Fault> &found)
{
    for (const Fault by : explainers_of(fault))
        if (found.count(by) != 0)
            return by;
    return symptom(fault) ? std::nullopt : std::optional(fault);
}

void add_line(Cause &cause, size_t line)
{
    if (cause.lines.empty() || cause.lines.back() != line)
        cause.lines.push_back(line);
}

// Whether a failed check found a fault itself, not only a symptom of one.
bool found_a_fault(const CheckResult &result)
{
    return std::any_of(result.findings.begin(), result.findings.end(), [](const harness::Finding &finding) {
        const auto fault = harness::fault_named(finding.fault);
        return fault && !symptom(*fault);
    });
}

// The causes of one failed check, on line `l`. The checks that found a
// fault come first, so that a fault with no advice is told in the words
// of the check that found it, not of one that saw its symptom.
void attribute(const Submission &s, const Exercise &exercise, const CheckResult &result, size_t l,
               const std::set<Fault> &found, std::map<CauseKey, Cause> &causes)
{
    bool told = false;
    for (const auto &finding : result.findings) {
        const auto fault = harness::fault_named(finding.fault);
        const auto cause_of = fault ? explained(*fault, found) : std::nullopt;
        if (!cause_of)
            continue;
        told = true;
        Cause &cause = causes[{static_cast<size_t>(*cause_of), ""}];
        cause.fault = harness::name_of(*cause_of);
        add_line(cause, l);
        if (cause.what.empty()) {
            const Advice *advice = advice_for(exercise, *cause_of);
            cause.what = advice != nullptr ? in_reader_language(advice->what) : harness::printable(result.reason);
        }
        if (cause.where.empty() && *cause_of == *fault && !finding.where.empty()) {
            cause.where = own_place(s, finding.where);
            cause.edit = finding.after ? Edit::After : Edit::Replace;
        }
    }
    if (!told) {
        const std::string reason = harness::printable(result.reason);
        Cause &cause = causes[{harness::fault_table.size(), reason}];
        cause.what = reason;
        add_line(cause, l);
    }
}

// A line left unchecked for want of a behaviour that a cause fails is that
// cause's too: once it is mended, the line can be judged.
void add_unjudged(const Submission &s, std::map<CauseKey, Cause> &causes)
{
    const auto needs_of = [](const Line &line) {
        const std::string needs = line.not_passed.empty() ? "" : line.not_passed.front()->needs;
        const bool all = std::all_of(line.not_passed.begin(), line.not_passed.end(), [&](const CheckResult *r) {
            return r->status == Status::NotChecked && r->needs == needs;
        });
        return all ? needs : std::string();
    };
    for (size_t l = 0; l < s.lines.size(); ++l) {
        const Line &line = s.lines[l];
        const std::string needs = line.status == Status::NotChecked && !line.exercise_gap ? needs_of(line) : "";
        if (needs.empty())
            continue;
        const auto fails_it = [&](const auto &entry) {
            const auto &lines = entry.second.lines;
            return std::any_of(lines.begin(), lines.end(),
                               [&](size_t failed) { return s.lines[failed].behaviour == needs; });
        };
        if (const auto cause = std::find_if(causes.begin(), causes.end(), fails_it); cause != causes.end()) {
            cause->second.lines.push_back(l);
            std::sort(cause->second.lines.begin(), cause->second.lines.end());
        }
    }
}

// The code, a line where the trace gave none, and the cost.
void complete(const Submission &s, const Exercise &exercise, Cause &cause)
{
    const Advice *advice = cause.fault.empty() ? nullptr : advice_for(exercise, *harness::fault_named(cause.fault));
    if (advice != nullptr) {
        cause.change = advice->change;
        if (cause.where.empty())
            cause.where = line_holding(s, advice->look_for);
        // Where the trace gave the line, the advice still says what to do
        // to it: add before it, or take it out.
        if (cause.where.empty())
            cause.edit = Edit::Replace;
        else if (cause.edit == Edit::Replace)
            cause.edit = advice->edit;
        // What to take out, as the student wrote it.
        if (cause.edit == Edit::Remove && cause.change.empty())
            cause.change = code_on(s, std::stoul(cause.where.substr(cause.where.rfind(':') + 1)));
    }
    for (const size_t l : cause.lines)
        if (std::find(cause.behaviours.begin(), cause.behaviours.end(), s.lines[l].behaviour) == cause.behaviours.end())
            cause.behaviours.push_back(s.lines[l].behaviour);
    for (const auto &earned : s.grades.behaviours)
        if (std::find(cause.behaviours.begin(), cause.behaviours.end(), earned.behaviour) != cause.behaviours.end())
            cause.points += earned.max_points - earned.points;
}

} // namespace

std::vector<Cause> find_causes(const Submission &s, const Exercise &exercise)
{
    // What stopped it costs every behaviour.
    if (const auto &stopped_by = s.stop().cause; !s.unusable().empty() && stopped_by) {
        Cause cause = *stopped_by;
        for (const auto &earned : s.grades.behaviours) {
            cause.behaviours.push_back(earned.behaviour);
            cause.points += earned.max_points - earned.points;
        }
        return {cause};
    }
    const auto found = found_faults(s);
    std::map<CauseKey, Cause> causes;
    for (const bool faults_first : {true, false})
        for (size_t l = 0; l < s.lines.size(); ++l)
            if (failed(s.lines[l].status))
                for (const CheckResult *result : s.lines[l].not_passed)
                    if (failed(result->status) && found_a_fault(*result) == faults_first)
                        attribute(s, exercise, *result, l, found, causes);
    for (auto &[key, cause] : causes) {
        std::sort(cause.lines.begin(), cause.lines.end());
        cause.lines.erase(std::unique(cause.lines.begin(), cause.lines.end()), cause.lines.end());
    }
    add_unjudged(s, causes);
    std::vector<Cause> list;
    for (auto &[key, cause] : causes) {
        complete(s, exercise, cause);
        list.push_back(cause);
    }
    // Faults in the table's order, then the rest in the order of their lines.
    std::stable_sort(list.begin(), list.end(), [](const Cause &a, const Cause &b) {
        if (a.fault.empty() != b.fault.empty())
            return !a.fault.empty();
        return a.fault.empty() && a.lines.front() < b.lines.front();
    });
    return list;
}

void name_own_file(Submission &s)
{
    if (!s.from_source || s.build.source.empty())
        return;
    const auto rename = [&](std::string &text) {
        for (auto at = text.find(s.build.source); at != std::string::npos;
             at = text.find(s.build.source, at + own_name(s).size()))
            text.replace(at, s.build.source.size(), own_name(s));
    };
    for (auto &result : s.results) {
        rename(result.reason);
        rename(result.details);
    }
}

} // namespace conform
