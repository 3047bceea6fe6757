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
#include <set>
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
        throw std::runtime_error(harness::format(_("%s is not a JSON object"), notes.c_str()));
    if (const auto tolerance = json.find("tolerance"); tolerance != json.end()) {
        if (!tolerance->is_number_integer() || *tolerance < 0 || *tolerance > 255)
            throw std::runtime_error(
                harness::format(_("%s: the tolerance is a whole number from 0 to 255"), notes.c_str()));
        std::ofstream(record + "/tolerance.txt") << tolerance->get<int>();
    }
}

std::string record_reference(const std::string &out, const std::string &path, bool source, bool sandboxed,
                             unsigned sandbox_id)
{
    std::vector<Submission> reference;
    std::set<std::string> taken;
    if (!add_submissions(path, source, reference, taken) || reference.size() != 1)
        throw std::runtime_error(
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
        throw std::runtime_error(
            harness::format(_("the reference %s does not build:\n%s"), path.c_str(), r.build.compile_log.c_str()));
    std::string record = out + "/reference";
    fs::create_directories(record);
    write_notes(fs::path(path).parent_path() / "notes.json", record);
    harness::Spawn spawn;
    spawn.argv = {RECORD_BINARY, "--gtest_color=no"};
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
    if (!status || !status->exited_with(0)) {
        // What the recorder said of the first thing that failed is at its end.
        constexpr size_t said = 4000;
        const std::string output = recorder.output();
        throw std::runtime_error(
            harness::format(_("the reference %s could not be recorded:\n%s"), path.c_str(),
                            output.substr(output.size() > said ? output.size() - said : 0).c_str()));
    }
    return record;
}

} // namespace conform
