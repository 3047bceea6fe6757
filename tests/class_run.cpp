#include "class_run.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

using namespace harness;

// The class's submissions: sources, then programs.
static const char *const class_sources[] = {MAIN_SOURCE, COPIES_DIR "/main.c", COPIES_DIR "/does_not_compile.cpp",
                                            COPIES_DIR "/double_without_swap.cpp", COPIES_DIR "/ortho_of_one.cpp"};
static const char *const class_programs[] = {
    "no_flush",       "white_points_of_size_4", "quits_on_a_key", "window_500_by_501", "leaks_each_frame",
    "leaks_once",     "reads_unwritten_memory", "never_rests",    "prints_ready",      "accented_title",
    "double_buffered"};

std::vector<std::string> correct_sources()
{
    std::vector<std::string> sources;
    const std::filesystem::directory_iterator folder(EXERCISES_DIR "/exercicio1/correct");
    std::transform(begin(folder), end(folder), std::back_inserter(sources),
                   [](const std::filesystem::directory_entry &entry) { return entry.path().string(); });
    std::sort(sources.begin(), sources.end());
    return sources;
}

ClassRun run_conform(const std::string &out, const std::vector<std::string> &args,
                     const std::map<std::string, std::optional<std::string>> &env)
{
    Spawn spawn;
    spawn.env = env;
    spawn.argv = {CONFORM, out};
    spawn.argv.insert(spawn.argv.end(), args.begin(), args.end());
    ChildProcess conform(spawn);
    ClassRun r;
    r.status = conform.wait_for_exit(std::chrono::minutes(25));
    r.output = conform.output();
    std::ifstream in(out + "/results.json");
    if (in)
        r.results = nlohmann::json::parse(in, nullptr, false);
    return r;
}

ClassRun run_class(const std::string &out, unsigned busy, const std::set<std::string> &only,
                   const std::string &reference)
{
    std::vector<std::unique_ptr<ChildProcess>> spinning;
    for (unsigned i = 0; i < busy; ++i) {
        Spawn spin;
        spin.argv = {"/bin/sh", "-c", "while :; do :; done"};
        spinning.push_back(std::make_unique<ChildProcess>(spin));
    }
    const auto taken = [&](const std::string &path) {
        return only.empty() || only.count(path.substr(path.rfind('/') + 1)) != 0;
    };
    std::vector<std::string> args = {"--rubric", CLASS_RUBRIC};
    if (!reference.empty())
        args.insert(args.end(), {"--reference", reference});
    for (const std::string source : class_sources)
        if (taken(source))
            args.insert(args.end(), {"--source", source});
    for (const std::string &source : correct_sources())
        if (taken(source))
            args.insert(args.end(), {"--source", source});
    for (const std::string copy : class_programs)
        if (taken(copy))
            args.insert(args.end(), {"--program", std::string(COPIES_BIN_DIR) + "/" + copy});
    return run_conform(out, args);
}

const ClassRun &class_run()
{
    static const ClassRun run = run_class(CLASS_OUTPUT_DIR, 0);
    return run;
}

// The pointer leads into `results` and is good only as long as that object lives and is unchanged.
const nlohmann::json *submission_in(const nlohmann::json &results, const std::string &name)
{
    if (!results.is_object() || !results.contains("submissions"))
        return nullptr;
    const auto &all = results.at("submissions");
    const auto found =
        std::find_if(all.begin(), all.end(), [&](const nlohmann::json &s) { return s.at("name") == name; });
    return found == all.end() ? nullptr : &*found;
}

const nlohmann::json *submission(const std::string &name)
{
    return submission_in(class_run().results, name);
}
