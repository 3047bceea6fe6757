#include "junit.hpp"

#include "language.hpp"
#include "rubric.hpp"
#include "summary.hpp"

#include <libxml/xmlwriter.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace conform {

namespace fs = std::filesystem;

// Two passes. Dumping to JSON and parsing back repairs the encoding but restores control
// characters, as JSON can escape them, so these are removed afterwards: the bytes a, 0x01, b come
// out as "ab".
std::string xml_text(const std::string &text)
{
    // nlohmann's writer replaces every invalid sequence with U+FFFD.
    std::string valid =
        nlohmann::json::parse(nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))
            .get<std::string>();
    valid.erase(std::remove_if(valid.begin(), valid.end(),
                               [](char c) {
                                   // Where char is signed, the bytes of a multi-byte UTF-8
                                   // character are negative and would all count as below 0x20; the
                                   // cast keeps them.
                                   const auto u = static_cast<unsigned char>(c);
                                   return u < 0x20 && c != '\t' && c != '\n' && c != '\r';
                               }),
                valid.end());
    return valid;
}

namespace {

class Writer {
public:
    // The output buffer only borrows the stream: freeing the writer flushes to it but does not
    // close it. A null encoder means no conversion, so the strings must be UTF-8 already.
    explicit Writer(FILE *to) : writer_(xmlNewTextWriter(xmlOutputBufferCreateFile(to, nullptr)))
    {
        if (writer_ == nullptr)
            throw std::runtime_error("cannot write junit.xml");
        xmlTextWriterSetIndent(writer_, 1);
        xmlTextWriterStartDocument(writer_, nullptr, "UTF-8", nullptr);
    }
    // Ends the document, closing elements still open, and then frees the writer, which pushes out
    // what is buffered. So a Writer must be gone before its stream is checked or closed.
    ~Writer()
    {
        xmlTextWriterEndDocument(writer_);
        xmlFreeTextWriter(writer_);
    }
    // A copy would free the same handle a second time.
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    void start(const char *element) { xmlTextWriterStartElement(writer_, as_xml(element)); }
    void end() { xmlTextWriterEndElement(writer_); }
    // Valid only between start() and the element's first text or child. The name goes out
    // unfiltered, so it should be a literal; the value may be any text, since libxml2 escapes the
    // markup in it.
    void attribute(const char *name, const std::string &value)
    {
        xmlTextWriterWriteAttribute(writer_, as_xml(name), as_xml(xml_text(value).c_str()));
    }
    void text(const std::string &value) { xmlTextWriterWriteString(writer_, as_xml(xml_text(value).c_str())); }

private:
    static const xmlChar *as_xml(const char *text) { return reinterpret_cast<const xmlChar *>(text); }
    xmlTextWriterPtr writer_;
};

// Where a CI job finds the file: from its project folder, if it is in it.
std::string attachment_path(const std::string &path)
{
    // Compares the paths as text, without looking at the disk. From /p, the path /p/out/a.png
    // becomes out/a.png, while /q/a.png would start with ".." and is returned whole. A relative
    // path has no relation to the absolute current folder, gives an empty result, and is returned
    // as it came.
    const fs::path here = fs::current_path();
    const fs::path relative = fs::path(path).lexically_relative(here);
    return !relative.empty() && relative.begin()->string() != ".." ? relative.string() : path;
}

// The name of the element inside a case. Whatever is neither the checker's error nor unchecked
// counts as a failure, so a pass must be kept out by the caller, as write_line() does.
const char *failure_kind(Status status)
{
    return status == Status::CheckerError ? "error" : status == Status::NotChecked ? "skipped" : "failure";
}

void write_line(Writer &xml, const std::string &out, const Submission &s, const Line &line, const RunFacts &facts)
{
    xml.start("testcase");
    xml.attribute("classname", facts.exercise + "." + s.name);
    xml.attribute("name", line.title());
    if (line.status != Status::Pass) {
        xml.start(failure_kind(line.status));
        xml.attribute("message", shown_reason(line));
        if (line.status != Status::NotChecked) {
            xml.attribute("type", label(line.status));
            std::string details;
            for (const CheckResult *r : line.not_passed)
                details +=
                    r->check + ": " + label(r->status) + ": " + r->reason + "\n" + within(out, r->details) + "\n";
            xml.text(details);
        }
        xml.end();
        // One picture, the one of the check whose reason the line gives:
        // GitLab shows only the first attachment of a case.
        const auto shown = std::find_if(line.not_passed.begin(), line.not_passed.end(), [&](const CheckResult *r) {
            return !r->pictures.empty() && r->status == line.status;
        });
        if (shown != line.not_passed.end()) {
            xml.start("system-out");
            xml.text("[[ATTACHMENT|" + attachment_path((*shown)->pictures.front()) + "]]\n");
            xml.end();
        }
    }
    xml.end();
}

} // namespace

// The kind of a submission's one case where it was not checked (else
// none): its failure, the checker's error, or skipped where its run never
// finished; and what it says.
static std::pair<const char *, std::string> stop_case(const Submission &s)
{
    // A null kind says that there is nothing to report, and callers must test for it before using
    // it as text.
    if (s.checked())
        return {nullptr, ""};
    if (!s.checker_error().empty())
        return {"error", s.checker_error()};
    if (!s.not_checked().empty())
        return {"skipped", s.not_checked()};
    return {"failure", s.unusable()};
}

// One submission: its counts, its score, and a case for each line, or one
// that says why it could not be checked.
static void write_suite(Writer &xml, const std::string &out, const Submission &s, const RunFacts &facts)
{
    const auto count = [&](Status status) {
        return std::to_string(
            std::count_if(s.lines.begin(), s.lines.end(), [&](const Line &l) { return l.status == status; }));
    };
    const auto failed = std::count_if(s.lines.begin(), s.lines.end(), [](const Line &l) {
        return l.status == Status::Fail || l.status == Status::Timeout || l.status == Status::Crash;
    });
    const auto [stop_kind, stop_message] = stop_case(s);
    const auto stopped_as = [&, kind = stop_kind](const char *which) { return std::string(kind) == which ? "1" : "0"; };
    xml.start("testsuite");
    xml.attribute("name", s.given); // as typed; the classname keeps its folder
    xml.attribute("tests", std::to_string(s.checked() ? s.lines.size() : 1));
    xml.attribute("failures", s.checked() ? std::to_string(failed) : stopped_as("failure"));
    xml.attribute("errors", s.checked() ? count(Status::CheckerError) : stopped_as("error"));
    xml.attribute("skipped", s.checked() ? count(Status::NotChecked) : stopped_as("skipped"));
    xml.attribute("time", std::to_string(s.seconds));
    xml.start("properties");
    std::vector<std::pair<std::string, std::string>> properties = {{"given", s.given},
                                                                   {"score", points_text(s.grades.score)},
                                                                   {"max_score", points_text(s.grades.max_score)},
                                                                   {"rubric", facts.rubric},
                                                                   {"sandboxed", facts.sandboxed ? "true" : "false"}};
    // Its score is no grade until it is run again, and says so.
    if (s.grades.incomplete)
        properties.emplace_back("incomplete", incomplete_words(s.grades));
    for (const auto &[name, value] : properties) {
        xml.start("property");
        xml.attribute("name", name);
        xml.attribute("value", value);
        xml.end();
    }
    xml.end();
    if (stop_kind != nullptr) {
        xml.start("testcase");
        xml.attribute("classname", facts.exercise + "." + s.name);
        xml.attribute("name", "checked");
        xml.start(stop_kind);
        xml.attribute("message", stop_message);
        xml.end();
        xml.end();
    }
    for (const auto &line : s.lines)
        write_line(xml, out, s, line, facts);
    xml.end();
}

// Where the run stopped: a case that says why, the checker's error or the
// submission's failure.
static void write_stop(Writer &xml, const Outcome &outcome)
{
    // The checker's error wins where both reasons are set, and the counts, the element and the
    // message all follow this one choice.
    const bool trouble = !outcome.checker_error.empty();
    xml.start("testsuite");
    xml.attribute("name", "conform");
    xml.attribute("tests", "1");
    xml.attribute("failures", trouble ? "0" : "1");
    xml.attribute("errors", trouble ? "1" : "0");
    xml.start("testcase");
    xml.attribute("classname", outcome.facts.exercise + ".conform");
    xml.attribute("name", "checked");
    xml.start(trouble ? "error" : "failure");
    xml.attribute("message", trouble ? outcome.checker_error : outcome.refused);
    xml.end();
    xml.end();
    xml.end();
}

void write_junit(const Outcome &outcome, FILE *to)
{
    // A local, so that it is destroyed, and its output flushed to the stream, before the caller
    // checks that stream for errors.
    Writer xml(to);
    xml.start("testsuites");
    xml.attribute("name", outcome.facts.exercise + " conformance");
    if (outcome.stopped())
        write_stop(xml, outcome);
    for (const auto &s : outcome.submissions)
        write_suite(xml, outcome.out, s, outcome.facts);
    xml.end();
}

} // namespace conform
