// The layers hold: a file of a layer, compiled as the build compiles it,
// cannot include a header of the layer above, while one of its own layer or
// below compiles. Read from the build's own compile_commands.json.

#include "child_process.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace harness;

struct Include {
    const char *name;
    const char *from; // a source of the layer, as the build compiles it
    const char *header;
    bool compiles;
};

static const Include includes[] = {
    {"ContractSeesNoProcess", "contract/contract.cpp", "child_process.hpp", false},
    {"ProcessSeesNoSandbox", "harness/process/child_process.cpp", "sandbox.hpp", false},
    {"SandboxSeesNoDesktop", "harness/sandbox/sandbox.cpp", "x_client.hpp", false},
    {"DesktopSeesNoSession", "harness/desktop/desktop.cpp", "session.hpp", false},
    {"DesktopSeesTheSandboxBelow", "harness/desktop/desktop.cpp", "sandbox.hpp", true},
    {"SessionSeesTheContract", "harness/session/session.cpp", "contract.hpp", true},
};

static void PrintTo(const Include &i, std::ostream *os)
{
    *os << i.name;
}

class Layers : public ::testing::TestWithParam<Include> {};

TEST_P(Layers, HoldInTheBuild)
{
    const Include &c = GetParam();
    std::ifstream in(BUILD_DIR "/compile_commands.json");
    ASSERT_TRUE(in) << "no compile_commands.json in " BUILD_DIR;
    const auto commands = nlohmann::json::parse(in);
    const std::string source = std::string(PROJECT_ROOT) + "/" + c.from;
    const auto entry = std::find_if(commands.begin(), commands.end(),
                                    [&](const nlohmann::json &e) { return e.value("file", "") == source; });
    ASSERT_NE(entry, commands.end()) << c.from << " is not built";
    // Its own command, for a file of one include.
    const std::string probe = std::filesystem::temp_directory_path() / ("layer-" + std::to_string(getpid()) + ".cpp");
    std::ofstream(probe) << "#include \"" << c.header << "\"\n";
    const std::string built = entry->at("command");
    const std::string command = built.substr(0, built.find(" -o ")) + " -fsyntax-only -x c++ " + probe;
    Spawn spawn;
    spawn.argv = {"/bin/sh", "-c", R"(cd "$1" && eval "$2")", "sh", entry->at("directory"), command};
    ChildProcess compile(spawn);
    const auto status = compile.wait_for_exit(std::chrono::seconds(60));
    std::filesystem::remove(probe);
    ASSERT_TRUE(status) << "the compiler did not finish";
    if (c.compiles) {
        EXPECT_TRUE(status->exited_with(0)) << compile.output();
    } else {
        EXPECT_FALSE(status->exited_with(0)) << c.from << " may include " << c.header;
        // GCC's words, then Clang's.
        const std::string said = compile.output();
        EXPECT_TRUE(said.find(std::string(c.header) + ": No such file") != std::string::npos ||
                    said.find("'" + std::string(c.header) + "' file not found") != std::string::npos)
            << said;
    }
}

INSTANTIATE_TEST_SUITE_P(Includes, Layers, ::testing::ValuesIn(includes),
                         [](const auto &info) { return std::string(info.param.name); });
