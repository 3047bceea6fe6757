// The release binary carries a Debian binary's hardening, checked on the
// built file so that a change to the build cannot drop it silently.

#include "child_process.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace harness;

static std::string readelf(const std::vector<std::string> &options)
{
    Spawn spawn;
    spawn.argv = {READELF};
    spawn.argv.insert(spawn.argv.end(), options.begin(), options.end());
    spawn.argv.emplace_back(EXERCICIO1_BINARY);
    spawn.env = {{"LC_ALL", "C"}};
    ChildProcess process(spawn);
    const auto status = process.wait_for_exit(std::chrono::seconds(10));
    EXPECT_TRUE(status && status->exited_with(0)) << process.stderr_text();
    return process.stdout_text();
}

struct Feature {
    const char *name;
    std::vector<std::string> readelf_options;
    std::string evidence; // what readelf prints when the feature is there

    friend void PrintTo(const Feature &f, std::ostream *os) { *os << f.name; }
};

class Hardening : public ::testing::TestWithParam<Feature> {};

TEST_P(Hardening, IsInTheBinary)
{
    const auto output = readelf(GetParam().readelf_options);
    EXPECT_NE(output.find(GetParam().evidence), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(
    Binary, Hardening,
    ::testing::Values(Feature{"PositionIndependent", {"-h"}, "DYN (Position-Independent Executable file)"},
                      Feature{"PieFlag", {"-d"}, "Flags: NOW PIE"}, Feature{"Relro", {"-lW"}, "GNU_RELRO"},
                      Feature{"BindNow", {"-d"}, "(FLAGS)              BIND_NOW"},
                      // The program has no arrays on the stack, so no canary is emitted;
                      // the flag is in the switches the compiler recorded.
                      Feature{"StackProtectorStrong", {"-p", ".GCC.command.line"}, "-fstack-protector-strong"}),
    [](const auto &info) { return std::string(info.param.name); });

// Fortify replaces calls to libc functions whose buffers it can bound; the
// program makes none, and compilers do not record -D options, so this one is
// checked in the compile command instead.
TEST(HardeningFortify, IsInTheCompileCommand)
{
#ifdef EXERCICIO1_SANITIZED
    GTEST_SKIP() << "fortify is left out of sanitizer builds";
#endif
    std::ifstream file(COMPILE_COMMANDS);
    ASSERT_TRUE(file) << COMPILE_COMMANDS;
    std::stringstream text;
    text << file.rdbuf();
    const std::string all = text.str();
    const auto at = all.find("/main.cpp\"");
    ASSERT_NE(at, std::string::npos);
    const auto begin = all.rfind('{', at), end = all.find('}', at);
    const std::string entry = all.substr(begin, end - begin);
    EXPECT_NE(entry.find("-D_FORTIFY_SOURCE=2"), std::string::npos) << entry;
    EXPECT_NE(entry.find("-O"), std::string::npos) << "fortify needs optimisation: " << entry;
}
