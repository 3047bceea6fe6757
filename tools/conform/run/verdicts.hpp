// What one check found, from its verdict record and how its process ended:
// the record says the check's own verdict, the ending what befell it.
#pragma once

#include "submission.hpp"

#include "child_process.hpp"
#include "verdict_record.hpp"

#include <chrono>
#include <optional>
#include <string>

namespace conform {

// Memcheck takes ~25 s on a quiet machine, the rest a few seconds each.
inline constexpr auto check_timeout = std::chrono::seconds(180);

// `status` is none where the check ran out of time; `record` none where it
// left none; `output` is what the check printed, for the details where it
// said nothing itself. A check that left no final record counts against the
// behaviour it declared; one that declared none is the checker's trouble.
CheckResult result_of(const std::string &check, const std::optional<harness::ExitStatus> &status,
                      const std::optional<harness::VerdictRecord> &record, const std::string &output);

} // namespace conform
