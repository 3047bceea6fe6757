#include "reference.hpp"

#include "console.hpp"
#include "given.hpp"
#include "sources.hpp"
#include "submission.hpp"

#include "child_process.hpp"
#include "contract.hpp"
#include "sandbox_probe.hpp"
#include "translation.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace conform {

// Pictures on four desktops and a dozen runs take seconds; a loaded machine
// gets many times that.
constexpr auto record_timeout = std::chrono::minutes(5);

// What the exercise's notes, beside its reference, say that the checks
// need: the tolerance of its pictures.
static void write_notes(const fs::path &notes, const std::string &record)
{
    if (!fs::exists(notes))
        return;
    std::ifstream in(notes);
    const auto json = nlohmann::json::parse(in, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        throw RefusedReference(harness::format(_("%s is not a JSON object"), notes.c_str()));
    if (const auto tolerance = json.find("tolerance"); tolerance != json.end()) {
        if (!tolerance->is_number_integer() || *tolerance < 0 || *tolerance > 255)
            throw RefusedReference(
                harness::format(_("%s: the tolerance is a whole number from 0 to 255"), notes.c_str()));
        std::ofstream(record + "/tolerance.txt") << tolerance->get<int>();
    }
}

// What the recorder said of the first recording that failed: the lines of
// that test, less GoogleTest's own; else the end of all it said.
static std::string first_failure(const std::string &output)
{
    std::istringstream lines(output);
    std::string said;
    bool in_a_test = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("[ RUN      ]", 0) == 0) {
            said.clear();
            in_a_test = true;
        } else if (line.rfind("[  FAILED  ]", 0) == 0 && in_a_test) {
            return said;
        } else if (line.rfind("[  ", 0) == 0 || line.rfind("[==", 0) == 0 || line.rfind("[--", 0) == 0) {
            in_a_test = false;
        } else if (in_a_test && !line.empty() && line.find(": Failure") == std::string::npos) {
            said += (said.empty() ? "" : "\n") + line;
        }
    }
    constexpr size_t at_most = 4000;
    return output.substr(output.size() > at_most ? output.size() - at_most : 0);
}

std::string record_reference(const std::string &out, const std::string &path, bool source, bool sandboxed,
                             unsigned sandbox_id)
{
    std::vector<Submission> reference;
    std::set<std::string> taken;
    if (!add_submissions(path, source, reference, taken) || reference.size() != 1)
        throw RefusedReference(
            harness::format(_("the reference %s is not one program or C or C++ file"), path.c_str()));
    Submission &r = reference.front();
    r.sandbox_id = sandbox_id;
    // Apart from a submission of the same file name, which the class may hold.
    r.name = "reference-" + r.name;
    std::fprintf(progress_stream(), _("Recording the reference %s\n"), path.c_str());
    std::fflush(progress_stream());
    const std::string builds = out + "/reference-build";
    for (const char *sub : {"", "/pictures", "/reports"})
        fs::create_directories(r.dir(builds) + sub);
    build_sources(reference, builds, sandboxed);
    if (!r.checked())
        throw RefusedReference(
            harness::format(_("the reference %s does not build:\n%s"), path.c_str(), r.build.compile_log.c_str()));
    std::string record = out + "/reference";
    fs::create_directories(record);
    write_notes(fs::path(path).parent_path() / "notes.json", record);
    harness::Spawn spawn;
    // What the first recording that fails needs, the rest need too.
    spawn.argv = {RECORD_BINARY, "--gtest_color=no", "--gtest_fail_fast"};
    spawn.env = {{harness::variable::under_test, r.program()},
                 {harness::variable::reference, record},
                 {harness::variable::pictures, r.dir(builds) + "/pictures"},
                 {harness::variable::sandbox, sandboxed ? name_of(*harness::sandbox_kind()) : "0"},
                 {harness::variable::sandbox_id, r.sandbox_id_text()},
                 {harness::variable::language, harness::language_code()},
                 {"LC_ALL", "C"},
                 {"LANGUAGE", std::nullopt}};
    harness::ChildProcess recorder(spawn);
    const auto status = recorder.wait_for_exit(record_timeout);
    if (!status)
        recorder.kill();
    if (!status || !status->exited_with(0))
        throw RefusedReference(
            harness::format(_("the reference %s could not be recorded: %s"), path.c_str(),
                            status ? first_failure(recorder.output()).c_str() : _("the recorder ran out of time")));
    return record;
}

} // namespace conform
