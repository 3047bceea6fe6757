#include "reference.hpp"

#include "console.hpp"
#include "given.hpp"
#include "sources.hpp"
#include "submission.hpp"

#include "child_process.hpp"
#include "contract.hpp"
#include "sandbox_probe.hpp"
#include "translation.hpp"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace conform {

// Pictures on four desktops and a dozen runs take seconds; a loaded machine
// gets many times that.
constexpr auto record_timeout = std::chrono::minutes(5);

// The exercise's notes, beside its reference, or none; the folder's name
// names the exercise for machines.
static std::optional<Exercise> read_notes(const std::string &reference)
{
    const fs::path folder = fs::absolute(reference).parent_path();
    const fs::path notes = fs::path(reference).parent_path() / "notes.json";
    if (!fs::exists(notes))
        return std::nullopt;
    std::ifstream in(notes);
    std::string error;
    auto exercise = parse_notes(std::string(std::istreambuf_iterator<char>(in), {}), folder.filename().string(),
                                notes.string(), error);
    if (!exercise)
        throw RefusedReference(error);
    // Shown to students by the exercise's name: where it lies is none of
    // theirs.
    if (exercise->rubric)
        exercise->rubric->name = exercise->id + "/notes.json";
    return exercise;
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

RecordedReference record_reference(const std::string &out, const std::string &path, bool source, bool sandboxed,
                                   unsigned sandbox_id)
{
    // Notes that will not do stop it before anything is built.
    const auto notes = read_notes(path);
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
    if (notes && notes->tolerance)
        std::ofstream(record + "/tolerance.txt") << *notes->tolerance;
    if (notes && !notes->require.empty()) {
        std::ofstream required(record + "/require.txt");
        for (const auto &call : notes->require)
            required << call << "\n";
    }
    if (notes && notes->input)
        std::ofstream(record + "/input.json") << harness::input_json(*notes->input);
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
    if (notes)
        return {record, *notes};
    if (harness::is_exercise_1(harness::recorded_scene(record)))
        return {record, exercise_1()};
    Exercise unnoted;
    unnoted.id = fs::absolute(path).parent_path().filename().string();
    return {record, unnoted};
}

} // namespace conform
