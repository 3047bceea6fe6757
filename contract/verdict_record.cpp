#include "verdict_record.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>

namespace harness {

namespace {
constexpr std::array<std::pair<Verdict, const char *>, 4> verdict_names = {{
    {Verdict::Running, "running"},
    {Verdict::Passed, "passed"},
    {Verdict::Failed, "failed"},
    {Verdict::NotChecked, "not checked"},
}};
} // namespace

std::string record_in(const std::string &folder, const std::string &check)
{
    // A slash in the check's name would point into a subfolder: "A/B.C/D" in "out" becomes
    // "out/A_B.C_D.json".
    std::string name = check;
    std::replace(name.begin(), name.end(), '/', '_');
    return folder + "/" + name + ".json";
}

void write_record(const std::string &path, const VerdictRecord &record)
{
    const char *verdict = "running";
    for (const auto &[value, name] : verdict_names)
        if (value == record.verdict)
            verdict = name;
    nlohmann::json json = {{"check", record.check},         {"behaviour", record.behaviour},
                           {"desktop", record.desktop},     {"verdict", verdict},
                           {"reason", record.reason},       {"details", record.details},
                           {"pictures", record.pictures},   {"checker_error", record.checker_error},
                           {"held_back", record.held_back}, {"exercise_gap", record.exercise_gap},
                           {"needs", record.needs},         {"findings", nlohmann::json::array()}};
    for (const auto &finding : record.findings)
        json["findings"].push_back({{"fault", finding.fault}, {"where", finding.where}, {"after", finding.after}});
    // What a program printed may be any bytes: a byte that is no UTF-8
    // becomes U+FFFD, where it would stop the record.
    const std::string temporary = path + ".new";
    std::ofstream(temporary) << json.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    std::rename(temporary.c_str(), path.c_str());
}

std::optional<VerdictRecord> read_record(const std::string &path)
{
    std::ifstream in(path);
    if (!in)
        return std::nullopt;
    const auto json = nlohmann::json::parse(in, nullptr, false);
    if (!json.is_object())
        return std::nullopt;
    VerdictRecord record;
    try {
        record.check = json.value("check", "");
        record.behaviour = json.value("behaviour", "");
        record.desktop = json.value("desktop", "");
        const std::string verdict = json.value("verdict", "running");
        for (const auto &[value, name] : verdict_names)
            if (verdict == name)
                record.verdict = value;
        record.reason = json.value("reason", "");
        record.details = json.value("details", "");
        record.pictures = json.value("pictures", std::vector<std::string>{});
        record.checker_error = json.value("checker_error", "");
        record.held_back = json.value("held_back", false);
        record.exercise_gap = json.value("exercise_gap", false);
        record.needs = json.value("needs", "");
        for (const auto &finding : json.value("findings", nlohmann::json::array()))
            record.findings.push_back(
                {finding.value("fault", ""), finding.value("where", ""), finding.value("after", false)});
    } catch (const nlohmann::json::exception &) {
        return std::nullopt;
    }
    return record;
}

} // namespace harness
