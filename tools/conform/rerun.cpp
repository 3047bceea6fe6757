#include "rerun.hpp"

#include <algorithm>
#include <cctype>

namespace conform {

static std::string quoted(const std::string &text)
{
    std::string out = "'";
    for (const char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

static bool has_space(const std::string &path)
{
    return std::any_of(path.begin(), path.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

std::string rerun_commands(const std::vector<Submission> &submissions, const RerunSettings &settings)
{
    std::string settings_words;
    if (!settings.reference.empty())
        settings_words += " REFERENCE=" + quoted(settings.reference);
    if (!settings.rubric.empty())
        settings_words += " RUBRIC=" + quoted(settings.rubric);
    if (!settings.sandboxed)
        settings_words += " SANDBOX=off";
    std::string commands;
    for (const bool sources : {true, false}) {
        std::vector<std::string> together, alone;
        for (const auto &s : submissions)
            if (s.grades.incomplete && s.from_source == sources)
                (has_space(s.given) ? alone : together).push_back(s.given);
        const std::string variable = sources ? "SOURCE=" : "PROGRAM=";
        const auto command = [&](const std::string &paths) {
            commands.append("make conform ").append(variable).append(quoted(paths)).append(settings_words).append("\n");
        };
        std::string joined;
        for (const auto &path : together)
            joined += (joined.empty() ? "" : " ") + path;
        if (!joined.empty())
            command(joined);
        for (const auto &path : alone)
            command(path);
    }
    return commands;
}

} // namespace conform
