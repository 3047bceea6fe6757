#include "verdicts.hpp"

#include "translation.hpp"

namespace conform {

using harness::format;
using harness::Verdict;

// The check's own verdict, where it wrote one.
static void take_verdict(CheckResult &result, const harness::VerdictRecord &record)
{
    result.behaviour = record.behaviour;
    result.desktop = record.desktop;
    result.reason = record.reason;
    result.details = record.details;
    result.pictures = record.pictures;
    result.findings = record.findings;
    if (!record.checker_error.empty()) {
        result.status = Status::CheckerError;
        result.reason = format(_("the checker could not run the program: %s"), record.checker_error.c_str());
        result.details = result.reason;
        return;
    }
    switch (record.verdict) {
    case Verdict::Passed:
        result.status = Status::Pass;
        break;
    case Verdict::Failed:
        result.status = Status::Fail;
        break;
    case Verdict::NotChecked:
        result.status = Status::NotChecked;
        break;
    case Verdict::Running:
        result.status = Status::Crash;
        break;
    }
    result.held_back = result.status != Status::Pass && record.held_back;
    result.exercise_gap = result.status == Status::NotChecked && record.exercise_gap;
    result.needs = result.status == Status::NotChecked ? record.needs : "";
}

CheckResult result_of(const std::string &check, const std::optional<harness::ExitStatus> &status,
                      const std::optional<harness::VerdictRecord> &record, const std::string &output)
{
    constexpr size_t details_kept = size_t{64} * 1024;
    CheckResult result;
    if (record)
        take_verdict(result, *record);
    result.check = check;
    const bool ended = record && record->verdict != Verdict::Running;
    if (!status) {
        result.status = Status::Timeout;
        result.reason = format(_("the check did not finish within %d s"), static_cast<int>(check_timeout.count()));
    } else if (!ended) {
        result.status = Status::Crash;
        // TRANSLATORS: how it ended, e.g. "killed by signal 9 (Killed)".
        result.reason = format(_("the check itself ended, %s, and left no report"), status->describe().c_str());
    } else if (status->signaled) {
        result.status = Status::Crash;
        result.reason = format(_("the check itself ended, %s"), status->describe().c_str());
    }
    // Dead before it declared: before the program started, so the checker's
    // own trouble.
    if (result.behaviour.empty()) {
        result.status = Status::CheckerError;
        result.reason = format(_("the check ended before it started the program: %s"), result.reason.c_str());
    }
    // Neither a check's process killed by a signal (the kernel's
    // out-of-memory killer, say: the program runs apart from it) nor the
    // checker's own trouble is the program's doing: either runs again.
    result.machine_trouble = result.status == Status::CheckerError || (status && status->signaled);
    // A check that ran out of time or died after its verdict is judged by
    // that, whatever the record said.
    result.exercise_gap = result.exercise_gap && result.status == Status::NotChecked;
    if (result.status != Status::Pass && result.details.empty())
        result.details = output;
    if (result.details.size() > details_kept)
        result.details = result.details.substr(0, details_kept) + "\n[" +
                         std::to_string(result.details.size() - details_kept) + " bytes more, left out]";
    return result;
}

} // namespace conform
