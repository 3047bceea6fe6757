/*
 * Turns the JSON report of one GoogleTest check into a CheckResult. read_report chooses the
 * status, turns the messages back into their bytes with bytes_of and asks reason_in for a short
 * reason, while the full text goes into the details. Picture marks stay in the details, where
 * pictures_in collects their paths at the end, and are cut only from the reason. No state is kept
 * between calls.
 */
#include "gtest_report.hpp"

#include "contract.hpp"
#include "translation.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace conform {

using harness::format;

static bool starts_with(const std::string &s, const std::string &prefix)
{
    // With 0 as the last position allowed, rfind tries only the start and does not search the rest
    // of the string.
    return s.rfind(prefix, 0) == 0;
}

static std::string without_pictures(std::string text)
{
    // The blank before a mark goes with it, up to the closing bracket, so that no double blank is
    // left in the sentence.
    for (const std::string mark : {harness::picture_mark, harness::no_picture_mark})
        for (auto at = text.find(" " + mark); at != std::string::npos; at = text.find(" " + mark))
            text.erase(at, text.find(']', at) - at + 1);
    return text;
}

// GoogleTest's JSON writes each byte of a message above 127 as a character
// of its own (\u00XX): back to the bytes the check wrote, so that UTF-8 in
// them reads as it did.
static std::string bytes_of(const std::string &text)
{
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // C2 and C3 lead the two-byte UTF-8 of U+0080 to U+00FF, whose low bits are split 2 and 6.
        // An "é" written as C3 A9 arrives as C3 83 C2 A9: the first pair gives 3<<6 | 03 = C3, the
        // second 2<<6 | 29 = A9.
        if ((lead == 0xC2 || lead == 0xC3) && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            bytes += static_cast<char>(((lead & 0x03U) << 6U) | (next & 0x3FU));
            ++i;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

std::vector<std::string> pictures_in(const std::string &text)
{
    std::vector<std::string> paths;
    const std::string mark = harness::picture_mark;
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
        const auto end = text.find(']', at);
        const std::string path = text.substr(at + mark.size(), end - at - mark.size());
        // A picture named in several failures is listed once, at its first place.
        if (std::find(paths.begin(), paths.end(), path) == paths.end())
            paths.push_back(path);
    }
    return paths;
}

// What ended the check by an exception (a lost X connection, say), as
// GoogleTest quotes it.
static std::optional<std::string> thrown_in(const std::vector<std::string> &lines)
{
    const std::string thrown = "C++ exception with description \"";
    // The last `" thrown in` on the line ends the quotation, so quotes within the exception's own
    // text are kept.
    for (const auto &line : lines)
        if (const auto end = line.rfind("\" thrown in"); starts_with(line, thrown) && end != std::string::npos)
            return line.substr(thrown.size(), end - thrown.size());
    return std::nullopt;
}

std::string reason_in(const std::string &failure)
{
    // The most telling source wins: an exception's text, then an AssertionResult's message, then
    // the check's own words, then the compared values, and last the first line as it is.
    std::vector<std::string> lines;
    std::istringstream in(without_pictures(failure));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    if (!lines.empty() && lines.front().find(".cpp:") != std::string::npos)
        lines.erase(lines.begin()); // FILE:LINE
    if (const auto thrown = thrown_in(lines))
        return *thrown;
    // "  Actual: false (MESSAGE)", as an AssertionResult's message is shown.
    for (size_t i = 0; i < lines.size(); ++i)
        if (starts_with(lines[i], "  Actual: false (")) {
            // 17 is the length of "  Actual: false (". Lines up to "Expected: true" continue the
            // message: "(no window" and "after 5 s)" become "no window after 5 s", once the
            // closing parenthesis is dropped below.
            std::string message = lines[i].substr(17);
            for (size_t j = i + 1; j < lines.size() && !starts_with(lines[j], "Expected: true"); ++j)
                message += " " + lines[j];
            if (!message.empty() && message.back() == ')')
                message.pop_back();
            return message;
        }
    // Otherwise the check's own words follow GoogleTest's lines, if it added
    // any: its values are indented, or behind "Which is:".
    const auto framework = [](const std::string &l) {
        return l.empty() || l[0] == ' ' || starts_with(l, "Value of: ") || starts_with(l, "Expected: ") ||
               starts_with(l, "Expected equality of these values:") || starts_with(l, "With diff:") ||
               starts_with(l, "Expected: (") || starts_with(l, "Failed");
    };
    const auto own = std::find_if_not(lines.begin(), lines.end(), framework);
    if (own != lines.end())
        return *own;
    std::string values;
    // Reached only when no line is the check's own; 10 is the length of "Which is: ", and two
    // values 3 and 4 read "3 vs 4".
    for (const auto &l : lines)
        if (const auto at = l.find("Which is: "); at != std::string::npos)
            values += (values.empty() ? "" : " vs ") + l.substr(at + 10);
    if (!values.empty())
        return values;
    return lines.empty() ? "failed" : lines.front();
}

CheckResult read_report(const std::string &json_file)
{
    std::ifstream in(json_file);
    if (!in)
        throw std::runtime_error("no report");
    const auto json = nlohmann::json::parse(in);
    // Only the first test of the first suite is read, as a run holds one check; at() throws where
    // the report has another shape.
    const auto &suite = json.at("testsuites").at(0);
    const auto &test = suite.at("testsuite").at(0);
    CheckResult result;
    result.check = suite.at("name").get<std::string>() + "." + test.at("name").get<std::string>();
    result.behaviour = test.value(harness::property::behaviour, "");
    result.desktop = test.value(harness::property::desktop, harness::label_of(harness::DesktopKind::Bare));
    // Asked before the failures: a check that could not run the program may have failed too, and
    // that must not count against the submission.
    if (test.contains(harness::property::checker_error)) {
        result.status = Status::CheckerError;
        result.reason = format(_("the checker could not run the program: %s"),
                               bytes_of(test.at(harness::property::checker_error)).c_str());
        result.details = result.reason;
    } else if (test.contains("failures")) {
        result.status = Status::Fail;
        for (const auto &failure : test.at("failures")) {
            const auto text = bytes_of(failure.at("failure"));
            // The first failure that yields a reason gives it; the details gather them all.
            if (result.reason.empty())
                result.reason = reason_in(text);
            result.details += text + "\n";
        }
    } else if (test.value("result", "") == "SKIPPED") {
        result.status = Status::NotChecked;
        // The marks must stay in the details, as pictures_in reads them from there below.
        result.details = bytes_of(test.value("not_checked", "skipped"));
        result.reason = without_pictures(result.details);
    } else {
        result.status = Status::Pass;
    }
    result.pictures = pictures_in(result.details);
    // A check that passed is not held back, even where it recorded the property.
    result.held_back = result.status != Status::Pass && test.contains(harness::property::held_back);
    return result;
}

} // namespace conform
