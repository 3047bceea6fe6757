#include "merge.hpp"

#include "causes.hpp"

#include "given.hpp"
#include "language.hpp"
#include "output_folder.hpp"
#include "report/report.hpp"
#include "run_folder.hpp"

#include "printable.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

namespace conform {

namespace fs = std::filesystem;

// A run's results.json, or why there is none to read.
struct RunResults {
    // Absolute and normalised by merge_runs, so its last part can name the run.
    std::string dir;
    nlohmann::json results; // null where there are none
    // Empty where the results were read.
    std::string why_none;
};

static RunResults read_run(const std::string &dir)
{
    RunResults run{dir, nullptr, ""};
    const fs::path file = fs::path(dir) / "results.json";
    std::error_code error;
    if (fs::symlink_status(file, error).type() == fs::file_type::not_found) {
        run.why_none = _("its check never finished: the run that was to check it was stopped, or never ran");
        return run;
    }
    std::string why;
    const std::string text = read_run_file(file, largest_results_file, why);
    if (why.empty())
        run.results = nlohmann::json::parse(text, nullptr, false);
    if (!why.empty() || run.results.is_discarded() || !run.results.is_object() ||
        !run.results.contains("submissions") || !run.results["submissions"].is_array()) {
        run.results = nullptr;
        run.why_none = format(
            _("its results cannot be read: %s"),
            !why.empty()
                ? why.c_str()
                : format(_("%s is not conform's results.json"), harness::printable(file.string()).c_str()).c_str());
    }
    return run;
}

static Status status_named(const std::string &name)
{
    // The reverse of label(), found by trying each status. A name that matches none becomes
    // CheckerError, so a damaged entry cannot read as a pass.
    static const std::array<Status, 6> all = {Status::Pass,    Status::NotChecked, Status::Fail,
                                              Status::Timeout, Status::Crash,      Status::CheckerError};
    const auto *const found = std::find_if(all.begin(), all.end(), [&](Status s) { return name == label(s); });
    return found != all.end() ? *found : Status::CheckerError;
}

static void read_facts(const nlohmann::json &results, RunFacts &facts)
{
    // A key that is missing takes the default given here; one that holds another type makes
    // value() throw.
    facts.sandboxed = results.value("sandboxed", true);
    facts.sandbox = results.value("sandbox", "none");
    facts.lacks = results.value("sandbox_lacks", "");
    facts.bounds = results.value("sandbox_bounds", "");
    facts.layers = results.value("sandbox_layers", std::vector<std::string>{});
    facts.rubric = results.value("rubric", "");
    facts.exercise = results.value("exercise", "exercicio1");
    facts.exercise_name = results.value("exercise_name", std::map<std::string, std::string>{});
}

static bool within(const fs::path &inner, const fs::path &outer)
{
    // /a/b seen from /a is "b", so within; /a/c seen from /a/b is "../c", so not. Equal paths give
    // "." and count as within; an empty result means that neither can be told from the other.
    const auto relative = inner.lexically_relative(outer);
    return !relative.empty() && *relative.begin() != "..";
}

// Paths in a run's results are from its own folder: `old` is the
// submission's folder there, `now` its folder in the merged class.
static std::string moved(const std::string &path, const std::string &old, const std::string &now)
{
    // With old "ana" and now "class/ana-2", "ana/pictures/1.png" becomes
    // "class/ana-2/pictures/1.png". The slash in the prefix keeps "ana2/..." from matching "ana";
    // a path without the prefix is taken as lying inside the submission's folder.
    return path.rfind(old + "/", 0) == 0 ? now + path.substr(old.size()) : now + "/" + path;
}

// Why an entry of a run's results.json is none that conform writes, or "":
// each number finite and in its range, each picture in its own folder.
static std::string what_is_wrong(const nlohmann::json &entry, const std::string &old)
{
    constexpr double most_points = 1e6, most_seconds = 1e7;
    const auto out_of_range = [](const nlohmann::json &j, const char *key, double most) {
        if (!j.contains(key))
            return false;
        const auto &v = j.at(key);
        return !v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0 || v.get<double>() > most;
    };
    for (const auto &[key, most] :
         {std::pair{"score", most_points}, {"max_score", most_points}, {"seconds", most_seconds}})
        if (out_of_range(entry, key, most))
            return format(_("its %s is no number that conform writes"), key);
    if (entry.value("score", 0.0) > entry.value("max_score", most_points))
        return _("its score is more than its most");
    for (const auto &g : entry.value("points", nlohmann::json::array()))
        if (out_of_range(g, "points", most_points) || out_of_range(g, "max_points", most_points) ||
            g.value("points", 0.0) > g.value("max_points", most_points) ||
            (g.value("excused", false) && g.value("points", 0.0) > 0))
            return format(_("its %s is no number that conform writes"), "points");
    for (const auto &b : entry.value("behaviours", nlohmann::json::array())) {
        if (out_of_range(b, "checks", most_points) || out_of_range(b, "passed", most_points))
            return format(_("its %s is no number that conform writes"), "checks");
        for (const auto &c : b.value("not_passed", nlohmann::json::array())) {
            const auto pictures = c.value("pictures", std::vector<std::string>{});
            const auto out = std::find_if(pictures.begin(), pictures.end(), [&](const std::string &p) {
                return !within(fs::path(moved(p, old, "s")).lexically_normal(), "s");
            });
            if (out != pictures.end())
                return format(_("its picture %s lies outside its folder"), harness::printable(*out).c_str());
        }
    }
    return "";
}

// One entry of a run's results.json, as make conform knew it when it wrote
// it; its folder is `name` in the class, at `out`.
// A text of a run's results, as a person may be shown it: a crafted run
// may hold any bytes.
static std::string shown(const nlohmann::json &j, const char *key, const std::string &otherwise = "")
{
    return harness::printable(j.value(key, otherwise), true);
}

static Submission read_entry(const nlohmann::json &entry, const nlohmann::json &run, const std::string &name,
                             const std::string &out, const std::string &rubric)
{
    Submission s;
    s.name = name;
    s.given = shown(entry, "given", name);
    s.seconds = entry.value("seconds", 0.0);
    s.refused.unusable = shown(entry, "unusable");
    s.refused.checker_error = shown(entry, "checker_error");
    s.refused.not_checked = shown(entry, "not_checked");
    const auto &behaviours = entry.value("behaviours", nlohmann::json::array());
    // A run stopped whole says so once, for every submission in it.
    if (!s.refused.stopped() && behaviours.empty()) {
        s.refused.checker_error = shown(run, "checker_error");
        if (s.refused.checker_error.empty())
            s.refused.unusable = shown(run, "refused");
    }
    const std::string old = entry.value("name", name);
    const std::string now = out + "/" + name;
    for (const auto &b : behaviours)
        for (const auto &c : b.value("not_passed", nlohmann::json::array())) {
            CheckResult r;
            r.check = shown(c, "check");
            r.behaviour = shown(b, "behaviour");
            r.desktop = shown(b, "desktop");
            r.status = status_named(shown(c, "status"));
            r.reason = shown(c, "reason");
            r.details = shown(c, "details");
            r.exercise_gap = r.status == Status::NotChecked && c.value("exercise_gap", false);
            for (const auto &p : c.value("pictures", std::vector<std::string>{}))
                r.pictures.push_back(moved(p, old, now));
            s.results.push_back(std::move(r));
        }
    // The lines point at those results, now that they stay where they are.
    size_t next = 0;
    for (const auto &b : behaviours) {
        Line l;
        l.behaviour = shown(b, "behaviour");
        l.desktop = shown(b, "desktop");
        l.status = status_named(shown(b, "status"));
        l.reason = shown(b, "reason");
        l.checks = b.value("checks", 0);
        l.passed = b.value("passed", 0);
        l.exercise_gap = l.status == Status::NotChecked && b.value("exercise_gap", false);
        for (size_t n = b.value("not_passed", nlohmann::json::array()).size(); n > 0; --n)
            l.not_passed.push_back(&s.results[next++]);
        s.lines.push_back(std::move(l));
    }
    s.grades.rubric = rubric;
    s.grades.score = entry.value("score", 0.0);
    s.grades.max_score = entry.value("max_score", 0.0);
    s.grades.incomplete = entry.value("incomplete", false);
    for (const auto &g : entry.value("points", nlohmann::json::array()))
        s.grades.behaviours.push_back({shown(g, "behaviour"), g.value("passed", false), g.value("excused", false),
                                       g.value("incomplete", false), g.value("points", 0.0),
                                       g.value("max_points", 0.0)});
    for (const auto &c : entry.value("causes", nlohmann::json::array())) {
        Cause cause;
        cause.fault = shown(c, "fault");
        cause.what = shown(c, "what");
        cause.change = shown(c, "change");
        cause.where = shown(c, "where");
        cause.edit = c.contains("edit")        ? edit_named(shown(c, "edit"))
                     : c.value("after", false) ? Edit::After
                                               : Edit::Replace;
        cause.behaviours = c.value("behaviours", std::vector<std::string>{});
        cause.points = c.value("points", 0.0);
        s.causes.push_back(std::move(cause));
    }
    return s;
}

// One that no run graded scores nothing, out of the whole rubric that the
// others were graded by: no check of its own was the exercise's gap.
static void score_the_ungraded(std::vector<Submission> &submissions)
{
    const auto graded = std::find_if(submissions.begin(), submissions.end(),
                                     [](const Submission &s) { return !s.grades.behaviours.empty(); });
    if (graded == submissions.end())
        return;
    for (auto &s : submissions)
        if (s.grades.behaviours.empty()) {
            s.grades = graded->grades;
            s.grades.score = 0;
            s.grades.max_score = 0;
            for (auto &g : s.grades.behaviours) {
                g.passed = false;
                g.excused = false;
                g.incomplete = false;
                g.points = 0;
                s.grades.max_score += g.max_points;
            }
        }
}

// One not checked, for why.
static Submission not_checked(const std::string &name, const std::string &given, const std::string &why)
{
    Submission s;
    s.name = name;
    s.given = given;
    s.refused.not_checked = why;
    return s;
}

// The class's facts from the first run; a run of another exercise stops the
// merge, one of another sandbox or rubric is only said.
static void take_facts(const RunResults &run, RunFacts &facts, bool &facts_read)
{
    RunFacts these;
    read_facts(run.results, these);
    if (!facts_read) {
        facts = these;
        facts_read = true;
    } else if (these.exercise != facts.exercise) {
        throw OtherExercise(format(_("%s was checked against the exercise %s, where the class is of %s"),
                                   run.dir.c_str(), these.exercise.c_str(), facts.exercise.c_str()));
    } else if (these.sandbox != facts.sandbox || these.rubric != facts.rubric) {
        std::fprintf(stderr,
                     _("conform: WARNING: %s was checked in the %s sandbox by %s; the class page tells "
                       "the first run's, the %s sandbox by %s\n"),
                     run.dir.c_str(), these.sandbox.c_str(), these.rubric.c_str(), facts.sandbox.c_str(),
                     facts.rubric.c_str());
    }
}

// A run folder's submission folder, and its name in the class.
using Folder = std::pair<std::string, std::string>;

// Each entry of a run's results: a crafted one is not checked, the others
// of its run are.
static void take_entries(const RunResults &run, const RunFacts &facts, const std::string &out,
                         std::set<std::string> &taken, std::vector<Submission> &submissions,
                         std::vector<Folder> &folders)
{
    for (const auto &entry : run.results["submissions"]) {
        const bool named = entry.is_object() && entry.contains("name") && entry.at("name").is_string();
        const std::string old = named ? entry.at("name").get<std::string>() : fs::path(run.dir).filename().string();
        const std::string name = name_for(old, taken);
        std::string why;
        try {
            why = entry.is_object() ? what_is_wrong(entry, old) : _("it is no entry that conform writes");
            if (why.empty())
                submissions.push_back(read_entry(entry, run.results, name, out, facts.rubric));
        } catch (const nlohmann::json::exception &e) {
            why = e.what();
        }
        if (!why.empty()) {
            submissions.push_back(
                not_checked(name, harness::printable(old), format(_("its results cannot be read: %s"), why.c_str())));
            continue;
        }
        // Only a folder of the run's own: a name is one such, as conform
        // makes them, never a way out of it.
        if (old.find('/') == std::string::npos && old != "." && old != "..")
            folders.emplace_back(run.dir + "/" + old, name);
    }
}

// Each submission's folder, copied whole; one that cannot be is not
// checked, and the others are still merged.
static void copy_folders(const std::vector<Folder> &folders, const std::string &out,
                         std::vector<Submission> &submissions)
{
    for (const auto &folder : folders) {
        std::error_code error;
        if (fs::symlink_status(folder.first, error).type() == fs::file_type::not_found)
            continue;
        const std::string why = copy_run_folder(folder.first, fs::path(out) / folder.second);
        if (why.empty())
            continue;
        const auto s = std::find_if(submissions.begin(), submissions.end(),
                                    [&](const Submission &t) { return t.name == folder.second; });
        *s = not_checked(s->name, s->given, format(_("its run's folder cannot be taken: %s"), why.c_str()));
        for (const char *sub : {"", "/pictures", "/reports"})
            fs::create_directories(s->dir(out) + sub);
    }
}

std::vector<Submission> merge_runs(const std::vector<std::string> &dirs, const std::string &out, RunFacts &facts)
{
    std::vector<RunResults> runs;
    for (const auto &dir : dirs) {
        const fs::path path = fs::absolute(dir).lexically_normal();
        const fs::path class_folder = fs::path(out).lexically_normal();
        if (within(path, class_folder) || within(class_folder, path))
            throw std::runtime_error(format(_("%s and the class's folder %s lie one in the other: give the class a "
                                              "folder of its own"),
                                            dir.c_str(), out.c_str()));
        runs.push_back(read_run(path.string()));
    }
    bool facts_read = false;
    std::vector<Submission> submissions;
    std::vector<Folder> folders;
    std::set<std::string> taken;
    for (const auto &run : runs) {
        if (run.results.is_null()) {
            const std::string given = fs::path(run.dir).filename().string();
            submissions.push_back(not_checked(name_for(run.dir, taken), given, run.why_none));
            continue;
        }
        take_facts(run, facts, facts_read);
        take_entries(run, facts, out, taken, submissions, folders);
    }
    prepare_output(out, submissions);
    copy_folders(folders, out, submissions);
    score_the_ungraded(submissions);
    // Where a source did not compile, the compiler's messages came along.
    for (auto &s : submissions)
        if (!s.unusable().empty() && fs::exists(s.dir(out) + "/compile.log")) {
            s.build.compile_log = "compile.log";
            s.build.stop.unusable = s.unusable();
        }
    return submissions;
}

void write_merged(const std::string &out, const std::vector<Submission> &submissions, const RunFacts &facts)
{
    for (const auto &s : submissions) {
        // A page copied from a run is kept and only the results are written anew, with their moved
        // paths and grades; a submission that no run finished has no page, and gets all its files
        // here.
        if (fs::exists(s.dir(out) + "/index.html"))
            write_submission_results(out, s, facts);
        else
            write_submission_files(out, s, facts);
    }
    // Written last, once each submission's own files are in place.
    write_class_files({out, submissions, facts, "", ""});
}

} // namespace conform
