#include "html.hpp"
#include "html_parts.hpp"
#include "printable.hpp"

#include "causes.hpp"
#include "compiler_words.hpp"
#include "contract.hpp"
#include "language.hpp"
#include "rubric.hpp"
#include "summary.hpp"

#include "posix.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

namespace conform {

// The desktops that any line is on, in their order.
static std::vector<std::string> desktops_of(const std::vector<const Line *> &lines)
{
    // Known desktops come first, in the order of the desktops table and not of the lines.
    std::vector<std::string> found;
    std::copy_if(desktops.begin(), desktops.end(), std::back_inserter(found), [&](const std::string &desktop) {
        return std::any_of(lines.begin(), lines.end(), [&](const Line *l) { return l->desktop == desktop; });
    });
    // A desktop that the table does not know is still given a column, after the known ones and in
    // the order first met. With a table of a, b and lines on b, z, a, z the result is a, b, z;
    // searching what was already found keeps z from coming twice.
    for (const Line *l : lines)
        if (std::find(found.begin(), found.end(), l->desktop) == found.end())
            found.push_back(l->desktop);
    return found;
}

// An animation's moment, as its check names the pictures of it:
// "-at-500ms.png" (the program's), "-at-500ms-reference.png",
// "-at-500ms-difference.png" and "-at-500ms-same.png" (the two alike).
struct MomentPicture {
    long ms = -1; // of none
    std::string role;
};

static MomentPicture moment_named(const std::string &file)
{
    static const std::string mark = "-at-", png = ".png";
    const size_t at = file.rfind(mark);
    if (at == std::string::npos || file.size() < png.size() ||
        file.compare(file.size() - png.size(), png.size(), png) != 0)
        return {};
    size_t digits = at + mark.size();
    while (digits < file.size() && std::isdigit(static_cast<unsigned char>(file[digits])) != 0)
        ++digits;
    if (digits == at + mark.size() || file.compare(digits, 2, "ms") != 0 || digits + 2 > file.size() - png.size())
        return {};
    std::string role = file.substr(digits + 2, file.size() - png.size() - digits - 2);
    if (!role.empty() && role != "-reference" && role != "-difference" && role != "-same")
        return {};
    return {std::stol(file.substr(at + mark.size(), digits - at - mark.size())), role};
}

// The moment that a picture is of, in ms; -1 where it is of none.
static long moment_of(const std::string &file)
{
    return moment_named(file).ms;
}

static std::string moment_role(const std::string &file)
{
    const MomentPicture named = moment_named(file);
    const long ms = named.ms;
    const std::string &role = named.role;
    if (ms < 0)
        return "";
    const std::string at = harness::driven_clock::seconds(ms);
    // TRANSLATORS: a moment of an animation, e.g. "At 0.5 s, the reference's: ".
    return harness::format(role == "-reference"    ? _("At %s s, the reference's: ")
                           : role == "-difference" ? _("At %s s, in red, where yours differs from the reference's: ")
                           : role == "-same"       ? _("At %s s, yours, as the reference's: ")
                                                   : _("At %s s, yours: "),
                           at.c_str());
}

// What else a picture is, beside what the window showed, by its name.
static std::string role_of(const std::string &file)
{
    const auto ends = [&](const std::string &end) {
        return file.size() > end.size() && file.compare(file.size() - end.size(), end.size(), end) == 0;
    };
    if (std::string moment = moment_role(file); !moment.empty())
        return moment;
    return ends("-reference.png")    ? _("The reference's picture: ")
           : ends("-difference.png") ? _("In red, where yours differs from the reference's: ")
                                     : "";
}

namespace {
// A picture that checks read, and the lines that saw it.
struct Seen {
    std::string file; // from the page's folder
    std::vector<std::string> titles;
};
} // namespace

// Each distinct picture (by its content) that the checks of these lines
// read, once; of the checks that failed alone, where `failed` says so.
static std::vector<Seen> pictures_of(const Submission &s, const std::string &dir, const std::vector<size_t> &lines,
                                     bool failed)
{
    std::vector<Seen> seen;
    std::map<std::string, size_t> by_content;
    for (const size_t i : lines) {
        const Line &line = s.lines.at(i);
        for (const CheckResult *result : line.not_passed) {
            if (failed && (result->status == Status::NotChecked || result->status == Status::CheckerError))
                continue;
            for (const auto &picture : result->pictures) {
                // (A moment's picture is shown at its moment, though another
                // moment's look the same.)
                const auto [at, added] =
                    by_content.emplace(moment_of(picture) >= 0 ? picture : harness::read_file(picture), seen.size());
                if (added)
                    seen.push_back({within(dir, picture), {}});
                auto &titles = seen[at->second].titles;
                if (std::find(titles.begin(), titles.end(), line.shown_title()) == titles.end())
                    titles.push_back(line.shown_title());
            }
        }
    }
    return seen;
}

static std::string caption_of(const Seen &picture)
{
    std::string caption = role_of(picture.file);
    for (size_t i = 0; i < picture.titles.size(); ++i)
        caption += (i == 0 ? "" : ", ") + picture.titles[i];
    return caption;
}

static std::string figure(const Seen &picture, bool linked)
{
    const std::string caption = escape(caption_of(picture));
    const std::string image = "<img alt=\"" + caption + "\" src=\"" + escape(picture.file) + "\">";
    return "<figure>" + (linked ? "<a href=\"" + escape(picture.file) + "\">" + image + "</a>" : image) +
           "<figcaption>" + caption + "</figcaption></figure>\n";
}

// Beside a cause, what the checks that failed for it saw: a few, the
// program's own pictures before the reference's, small.
static std::string cause_pictures(const Submission &s, const std::string &dir, const Cause &cause)
{
    constexpr size_t shown = 2;
    auto seen = pictures_of(s, dir, cause.lines, true);
    std::stable_partition(seen.begin(), seen.end(), [](const Seen &p) { return role_of(p.file).empty(); });
    // An animation's moment that is the reference's shows nothing wrong.
    std::stable_partition(seen.begin(), seen.end(), [](const Seen &p) { return moment_named(p.file).role != "-same"; });
    if (seen.empty())
        return "";
    std::string html = "<div class=\"seen\">";
    for (size_t i = 0; i < seen.size() && i < shown; ++i)
        html += figure(seen[i], true);
    return html + "</div>";
}

// Each distinct picture that a failing check read, once, with the lines
// that saw it.
static std::string seen_pictures(const Submission &s, const std::string &dir)
{
    std::vector<size_t> all(s.lines.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = i;
    const auto seen = pictures_of(s, dir, all, false);
    if (seen.empty())
        return "";
    std::string html = "<h2>" + std::string(_("What the failing checks saw")) + "</h2>\n";
    // An animation's pictures, a row for each moment.
    long row = -1;
    for (const auto &picture : seen) {
        const long at = moment_of(picture.file);
        if (at != row && row >= 0)
            html += "</div>\n";
        if (at != row && at >= 0)
            html += "<div class=\"moment\">";
        row = at;
        html += figure(picture, false);
    }
    if (row >= 0)
        html += "</div>\n";
    return html;
}

// Each cause once, first: what is wrong, the code and the line, the cost.
static std::string causes_section(const Submission &s, const std::string &dir)
{
    if (s.causes.empty())
        return "";
    std::string html = "<section class=\"causes\"><h2>" + std::string(_("What to change")) + "</h2>\n<ol>\n";
    for (const auto &c : s.causes) {
        html += R"(<li><div class="cause"><div class="words"><strong>)" + escape(c.what) + "</strong>";
        // The code as code: what the words around it say to do with it.
        if (const auto change = change_words(c); !change.empty()) {
            const auto code = c.change.empty() ? std::string::npos : change.rfind(c.change);
            html +=
                "<br>" + (code == std::string::npos ? escape(change)
                                                    : escape(change.substr(0, code)) + "<code>" + escape(c.change) +
                                                          "</code>" + escape(change.substr(code + c.change.size())));
        }
        html += "<br><small>" + escape(cost_words(c)) + "</small></div>" + cause_pictures(s, dir, c) + "</div></li>\n";
    }
    return html + "</ol></section>\n";
}

// What kept a submission from being checked, and the compiler's messages.
static std::string why_not_checked(const Submission &s, const std::string &dir)
{
    std::string html = !s.not_checked().empty() ? "<p class=\"NOT-CHECKED\">" + escape(s.stop_reason()) + "</p>\n"
                       : s.checker_error().empty()
                           ? "<p class=\"FAIL\">" + escape(s.unusable()) + "</p>\n"
                           : "<p class=\"CHECKER-ERROR\">" + std::string(_(label(Status::CheckerError))) + ": " +
                                 escape(s.checker_error()) + "</p>\n<p>" +
                                 _("This is the checker's own trouble, not the submission's.") + "</p>\n";
    if (!s.build.compile_log.empty() && !s.build.stop.unusable.empty()) {
        const std::string log = harness::read_file(dir + "/" + s.build.compile_log);
        const std::string error = first_error(log, s.build.source, s.given);
        if (!error.empty())
            html += "<h2>" + std::string(_("The first error")) + "</h2>\n<pre>" + escape(error) + "</pre>\n";
        html += "<details><summary>" + std::string(_("The whole build's messages")) + " (<a href=\"" +
                escape(s.build.compile_log) + "\">" + escape(s.build.compile_log) + "</a>)</summary>\n<pre>" +
                escape(log) + "</pre></details>\n";
    }
    return html;
}

// Every check that did not pass, folded. A reason that several gave is
// said once, with how many, each of them folded within it: forty lines of
// "the window stayed white" hide the one that differs.
static std::string not_passed_section(const Submission &s, const std::string &dir)
{
    using Said = std::vector<std::pair<const Line *, const CheckResult *>>;
    std::vector<Said> said;
    std::map<std::pair<Status, std::string>, size_t> by_reason;
    for (const auto &line : s.lines)
        for (const CheckResult *result : line.not_passed) {
            const auto [at, added] = by_reason.emplace(std::pair{result->status, result->reason}, said.size());
            if (added)
                said.emplace_back();
            said[at->second].emplace_back(&line, result);
        }
    if (said.empty())
        return "";
    std::string html = "<h2>" + std::string(_("Checks that did not pass")) + "</h2>\n";
    for (const auto &checks : said) {
        const CheckResult &first = *checks.front().second;
        const std::string status =
            "<span class=\"" + css_class(first.status) + "\">" + _(label(first.status)) + "</span> ";
        if (checks.size() == 1) {
            html += "<details><summary>" + escape(checks.front().first->shown_title()) + ": " + status +
                    escape(first.reason) + "</summary>\n<p><code>" + escape(first.check) + "</code></p>\n<pre>" +
                    escape(within(dir, first.details)) + "</pre></details>\n";
            continue;
        }
        // TRANSLATORS: after a reason that several checks gave: "the window
        // stayed white (40 checks)".
        html += "<details><summary>" + status + escape(first.reason) + " " +
                escape(format(ngettext("(%zu check)", "(%zu checks)", checks.size()), checks.size())) + "</summary>\n";
        for (const auto &[line, result] : checks)
            html += "<details class=\"within\"><summary>" + escape(line->shown_title()) + ": <code>" +
                    escape(result->check) + "</code></summary>\n<pre>" + escape(within(dir, result->details)) +
                    "</pre></details>\n";
        html += "</details>\n";
    }
    return html;
}

void write_submission_page(const std::string &out, const Submission &s, const RunFacts &facts)
{
    const std::string dir = s.dir(out);
    std::ofstream page(dir + "/index.html");
    page << head(format(_("%s conformance: %s"), shown_exercise(facts).c_str(), s.given.c_str())) << "<h1>"
         << escape(s.given) << "</h1>\n<p>"
         << (s.checked() ? escape(counts(s)) : escape(s.stop_reason().empty() ? _("not checked") : s.stop_reason()))
         << "<br>"
         << format(_("Score: <strong>%s</strong>, by %s"), score_of(s).c_str(),
                   escape(shown_name(facts.rubric)).c_str())
         << escape(s.grades.incomplete ? " (" + incomplete_words(s.grades) + ")" : excused_note(s.grades)) << "</p>\n"
         << "<p><a href=\"../index.html\">" << _("The class") << "</a></p>\n";
    if (!s.checked()) {
        page << why_not_checked(s, dir) << sandbox_note(facts) << "</body></html>\n";
        return;
    }
    page << causes_section(s, dir);

    // Behaviour against desktop.
    std::vector<const Line *> lines;
    std::transform(s.lines.begin(), s.lines.end(), std::back_inserter(lines), [](const Line &l) { return &l; });
    const auto columns = desktops_of(lines);
    page << "<div class=\"scroll\"><table><tr><th>" << _("behaviour") << "</th><th>" << _("points") << "</th>";
    for (const auto &desktop : columns)
        page << "<th>" << escape(shown_name(desktop)) << "</th>";
    page << "</tr>\n";
    for (const auto &behaviour : behaviours) {
        page << "<tr><td>" << escape(shown_name(behaviour)) << "</td><td>" << points_of(s, behaviour) << "</td>";
        for (const auto &desktop : columns) {
            const auto line = std::find_if(s.lines.begin(), s.lines.end(), [&](const Line &l) {
                return l.behaviour == behaviour && l.desktop == desktop;
            });
            if (line == s.lines.end()) {
                page << "<td></td>";
                continue;
            }
            page << "<td class=\"" << css_class(line->status) << "\" title=\"" << escape(shown_reason(*line)) << "\">"
                 << "<a href=\"#" << anchor(*line) << "\">" << _(label(line->status)) << "</a> <small>" << line->passed
                 << "/" << line->checks << "</small></td>";
        }
        page << "</tr>\n";
    }
    page << "</table></div>\n<div class=\"scroll\"><table><tr><th>" << _("line") << "</th><th>" << _("status")
         << "</th><th>" << _("what was seen") << "</th></tr>\n";
    for (const auto &line : s.lines)
        page << "<tr id=\"" << anchor(line) << "\"><td>" << escape(line.shown_title()) << "</td><td class=\""
             << css_class(line.status) << "\">" << _(label(line.status)) << "</td><td>" << escape(shown_reason(line))
             << "</td></tr>\n";
    page << "</table></div>\n<h2>" << _("The window") << "</h2>\n";
    for (const auto &picture : s.look.pictures)
        page << "<figure><img alt=\"" << escape(picture.caption) << "\" src=\"" << escape(picture.file)
             << "\"><figcaption>" << escape(picture.caption) << "</figcaption></figure>\n";

    page << seen_pictures(s, dir) << not_passed_section(s, dir) << sandbox_note(facts);
    page << "</body></html>\n";
}

} // namespace conform
