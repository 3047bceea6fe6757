// What a student reads names their file as it was given, never a folder of
// the server's: a crash, a file that does not compile and a program that
// never opens its window, through every format a grading platform reads,
// and through the pages and results.json. A crash says where it happened,
// and offers no compiler messages.

#include "class_run.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

// The class, in a folder beside the test's own, named as a teacher types it.
static const char *const class_dir = "paths-class";
static const char *const out_dir = "paths-conformance";

static const std::pair<const char *, const char *> class_files[] = {
    {"crash.cpp", "int main(int argc, char **)\n{\n    int *nowhere = nullptr;\n    if (argc < 100)\n"
                  "        *nowhere = 1;\n    return 0;\n}\n"},
    {"broken.cpp", "int main()\n{\n    return 0\n}\n"},
    {"sleeps.cpp", "#include <unistd.h>\n\nint main()\n{\n    pause();\n}\n"},
};

static std::string read(const std::string &path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The server's own folders: where the test runs, the project and its build.
static std::vector<std::string> server_paths()
{
    char here[PATH_MAX];
    std::vector<std::string> paths = {"/tmp/exercicio1-", fs::path(MAIN_SOURCE).parent_path().string() + "/"};
    if (getcwd(here, sizeof here) != nullptr)
        paths.emplace_back(std::string(here) + "/");
    return paths;
}

TEST(ConformNamesNoServerPath, InAnyFormat)
{
    fs::remove_all(class_dir);
    fs::remove_all(out_dir);
    fs::create_directories(class_dir);
    chmod(class_dir, 0755);
    std::vector<std::string> args;
    for (const auto &[name, text] : class_files) {
        const std::string path = std::string(class_dir) + "/" + name;
        std::ofstream(path) << text;
        chmod(path.c_str(), 0644);
        args.insert(args.end(), {"--source", path});
    }
    const ClassRun run = run_conform(out_dir, args);
    ASSERT_TRUE(run.status) << "still running after 25 minutes";
    ASSERT_TRUE(run.results.is_object()) << run.output;

    // What each format writes, from the same run.
    std::vector<std::pair<std::string, std::string>> written = {{"lines", run.output},
                                                                {"results.json", run.results.dump()}};
    for (const char *format : {"json", "junit", "html"}) {
        const std::string merged = std::string(out_dir) + "-" + format;
        fs::remove_all(merged);
        const ClassRun again = run_conform(merged, {"--merge", "--format", format, out_dir});
        written.emplace_back(format, again.output);
    }
    // The platforms that grade one submission a run, with the crash.
    for (const char *format : {"vpl", "gradescope"}) {
        const std::string alone = std::string(out_dir) + "-" + format;
        fs::remove_all(alone);
        const ClassRun again =
            run_conform(alone, {"--format", format, "--source", std::string(class_dir) + "/crash.cpp"});
        written.emplace_back(format, again.output);
    }
    for (const auto &entry : fs::recursive_directory_iterator(out_dir))
        if (entry.path().extension() == ".html" || entry.path().filename() == "compile.log")
            written.emplace_back(entry.path().string(), read(entry.path().string()));
    for (const auto &[what, text] : written) {
        for (const auto &server : server_paths()) {
            EXPECT_EQ(text.find(server), std::string::npos) << what << " names " << server << ":\n" << text;
        }
        if (what.find(out_dir) == std::string::npos) { // the class's whole, not a page of one
            EXPECT_NE(text.find("crash.cpp"), std::string::npos) << what << ":\n" << text;
        }
    }

    const auto *crash = submission_in(run.results, "crash.cpp");
    ASSERT_NE(crash, nullptr) << run.output;
    const std::string unusable = crash->value("unusable", "");
    EXPECT_NE(unusable.find(std::string(class_dir) + "/crash.cpp crashed (killed by signal 11"), std::string::npos)
        << unusable;
    EXPECT_NE(unusable.find(", at crash.cpp:5"), std::string::npos) << unusable;
    ASSERT_EQ(crash->at("causes").size(), 1U) << crash->dump(1);
    EXPECT_EQ(crash->at("causes")[0].at("where"), "crash.cpp:5");
    EXPECT_NE(crash->at("causes")[0].at("what").get<std::string>().find("Invalid write of size 4"), std::string::npos)
        << crash->dump(1);
    // The compiler's messages are the broken file's, not the crash's.
    EXPECT_EQ(read(std::string(out_dir) + "/crash.cpp/index.html").find("compile.log"), std::string::npos);
    EXPECT_NE(read(std::string(out_dir) + "/broken.cpp/index.html").find("compile.log"), std::string::npos);
    EXPECT_EQ(run.output.find("crash.cpp/compile.log"), std::string::npos) << run.output;
    const auto *sleeps = submission_in(run.results, "sleeps.cpp");
    ASSERT_NE(sleeps, nullptr) << run.output;
    EXPECT_EQ(sleeps->value("unusable", ""), std::string(class_dir) + "/sleeps.cpp opened no window within 10 s");
}
