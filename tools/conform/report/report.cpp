/*
 * Holds the table of report formats and writes the output folder with it. A format is a name and a
 * function that prints an outcome to a stream; write_report_file() runs one into a temporary file
 * and renames it into place. The page of a single submission is the exception and writes its own
 * file.
 */
#include "report.hpp"

#include "gradescope.hpp"
#include "html.hpp"
#include "json.hpp"
#include "junit.hpp"
#include "terminal.hpp"
#include "vpl.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace conform {

std::string within(const std::string &folder, std::string text)
{
    const std::string prefix = folder + "/";
    // Removes the prefix wherever it occurs, since the text may be a whole message: with folder
    // "out", "see out/a, out/b" becomes "see a, b". The search resumes at the same place because
    // the rest has moved up.
    for (auto at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at))
        text.erase(at, prefix.size());
    return text;
}

const std::vector<Report> &reports()
{
    // Static, so pointers from report_named() stay valid. "json", "html" and "junit" must stay in
    // it: the functions below dereference their lookup without a test.
    static const std::vector<Report> table = {
        {"lines", false, write_lines},          {"vpl", true, write_vpl},
        {"json", false, write_results},         {"junit", false, write_junit},
        {"gradescope", true, write_gradescope}, {"html", false, write_class_page},
    };
    return table;
}

const Report *report_named(const std::string &name)
{
    const auto &table = reports();
    const auto found = std::find_if(table.begin(), table.end(), [&](const Report &r) { return name == r.name; });
    return found != table.end() ? &*found : nullptr;
}

std::string report_names()
{
    std::string names;
    for (const auto &r : reports())
        names += (names.empty() ? "" : ", ") + std::string(r.name);
    return names;
}

void write_report_file(const Report &report, const Outcome &outcome, const std::string &path)
{
    // Lies beside the target, so the rename stays within one file system and replaces the old file
    // in one step. If writing fails, the old file is untouched.
    const std::string temporary = path + ".new";
    FILE *file = std::fopen(temporary.c_str(), "w");
    if (file == nullptr)
        throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
    report.write(outcome, file);
    // Buffered output may fail only when flushed, so this comes before the verdict.
    const bool written = std::fflush(file) == 0 && std::ferror(file) == 0;
    std::fclose(file);
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0)
        throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
}

void write_submission_results(const std::string &out, const Submission &submission, const RunFacts &facts)
{
    // A class of one, so the same writer serves both.
    const std::vector<Submission> alone = {submission};
    write_report_file(*report_named("json"), {out, alone, facts, "", ""}, submission.dir(out) + "/results.json");
}

void write_submission_files(const std::string &out, const Submission &submission, const RunFacts &facts)
{
    write_submission_page(out, submission, facts);
    write_submission_results(out, submission, facts);
}

void write_output_folder(const Outcome &outcome)
{
    // Submissions first, so the class page's links have their targets when it appears.
    for (const auto &s : outcome.submissions)
        write_submission_files(outcome.out, s, outcome.facts);
    write_class_files(outcome);
}

void write_class_files(const Outcome &outcome)
{
    write_report_file(*report_named("html"), outcome, outcome.out + "/index.html");
    write_report_file(*report_named("json"), outcome, outcome.out + "/results.json");
    write_report_file(*report_named("junit"), outcome, outcome.out + "/junit.xml");
}

} // namespace conform
