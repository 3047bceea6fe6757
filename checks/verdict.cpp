#include "verdict.hpp"

#include "verdict_record.hpp"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <stdexcept>

using namespace harness;

namespace checks {

std::string without_pictures(std::string text)
{
    for (const std::string mark : {picture_mark, no_picture_mark})
        for (auto at = text.find(" " + mark); at != std::string::npos; at = text.find(" " + mark))
            text.erase(at, text.find(']', at) - at + 1);
    return text;
}

namespace {

VerdictRecord current;
// Whether the failure being reported is one of ours, whose reason is kept.
bool reporting = false;

void write_current()
{
    if (const char *folder = std::getenv(variable::verdicts); folder != nullptr && *folder != '\0')
        write_record(record_in(folder, current.check), current);
    else if (const char *path = std::getenv(variable::verdict); path != nullptr && *path != '\0')
        write_record(path, current);
}

// A failure's reason is one line.
std::string one_line(std::string text)
{
    text = without_pictures(text);
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

std::string first_line(const std::string &text)
{
    return text.substr(0, text.find('\n'));
}

void note(const std::string &reason, const std::string &details)
{
    if (current.reason.empty())
        current.reason = one_line(reason);
    current.details += details + "\n";
}

// What a check threw, where GoogleTest caught it: it reports that from
// inside its handler, so the exception is still at hand.
std::string thrown()
{
    if (const auto exception = std::current_exception()) {
        try {
            std::rethrow_exception(exception);
        } catch (const std::exception &e) {
            return e.what();
        } catch (...) {
            return "an exception that is no std::exception";
        }
    }
    return "";
}

class Listener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &test) override
    {
        current = VerdictRecord{};
        current.check = std::string(test.test_suite_name()) + "." + test.name();
    }

    void OnTestPartResult(const ::testing::TestPartResult &part) override
    {
        if (!part.failed() || reporting)
            return;
        const std::string where =
            part.file_name() != nullptr ? std::string(part.file_name()) + ":" + std::to_string(part.line_number()) : "";
        const std::string exception = thrown();
        note(exception.empty() ? part.message() : exception, (where.empty() ? "" : where + "\n") + part.message());
    }

    void OnTestEnd(const ::testing::TestInfo &test) override
    {
        const auto &result = *test.result();
        current.verdict = result.Failed() ? Verdict::Failed : result.Skipped() ? Verdict::NotChecked : Verdict::Passed;
        // The pictures that what it said names: one saved on the way to a
        // result that held is none of the verdict's.
        auto &pictures = current.pictures;
        pictures.erase(std::remove_if(pictures.begin(), pictures.end(),
                                      [](const std::string &p) {
                                          return current.details.find(picture_mark + p + "]") == std::string::npos;
                                      }),
                       pictures.end());
        write_current();
    }
};

} // namespace

void declare(Behaviour behaviour, DesktopKind desktop)
{
    current.behaviour = name_of(behaviour);
    current.desktop = label_of(desktop);
    write_current();
}

void add_picture(const std::string &path)
{
    current.pictures.push_back(path);
}

void not_checked(const std::string &reason)
{
    current.reason = without_pictures(reason);
    current.details += reason + "\n";
}

void needs(const std::string &what)
{
    const auto open = what.rfind(" (");
    if (open == std::string::npos || what.back() != ')')
        return;
    const std::string behaviour = what.substr(open + 2, what.size() - open - 3);
    if (std::any_of(behaviour_table.begin(), behaviour_table.end(),
                    [&](const BehaviourRow &row) { return behaviour == row.name; }))
        current.needs = behaviour;
}

void exercise_gap(const std::string &reason)
{
    not_checked(reason);
    current.exercise_gap = true;
}

void found(Fault fault, const std::string &where, bool after)
{
    const Finding finding{name_of(fault), where, after};
    if (std::find(current.findings.begin(), current.findings.end(), finding) == current.findings.end())
        current.findings.push_back(finding);
}

void checker_error(const std::string &error)
{
    current.checker_error = error;
}

bool has_checker_error()
{
    return !current.checker_error.empty();
}

void held_back()
{
    current.held_back = true;
}

::testing::TestEventListener *verdict_listener()
{
    return new Listener; // GoogleTest's listener list owns it
}

void Failure::report(::testing::TestPartResult::Type type) const
{
    const std::string streamed = streamed_.str();
    const std::string said = own_.empty() ? streamed : streamed.empty() ? own_ : own_ + "\n" + streamed;
    note(!own_.empty()       ? own_
         : !streamed.empty() ? first_line(streamed)
                             : expression_,
         // Not the check's own file and line: a student reads the details.
         said.empty() ? expression_ : said);
    reporting = true;
    ::testing::internal::AssertHelper(type, file_, line_, "") = ::testing::Message()
                                                                << (said.empty() ? expression_ : said);
    reporting = false;
}

} // namespace checks
