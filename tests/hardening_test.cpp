// The release build carries the OpenSSF compiler hardening guide's options
// for GCC 12 and Clang on x86-64, as far as the toolchain in use takes them.
// Each is checked where the build leaves evidence of it: in the binary where
// it changes the binary, in the switches the compiler recorded, in the object
// file's property note, or in the compile and link commands for options that
// leave no mark of their own. GNU's readelf and LLVM's are both read.

#include "child_process.hpp"
#include "posix.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

using namespace harness;

// `any_status`: hardening-check exits 1 whenever it says "no".
static std::string run(const std::vector<std::string> &argv, bool any_status = false)
{
    Spawn spawn;
    spawn.argv = argv;
    spawn.env = {{"LC_ALL", "C"}};
    ChildProcess process(spawn);
    const auto status = process.wait_for_exit(std::chrono::seconds(30));
    EXPECT_TRUE(status && (status->exited_with(0) || (any_status && !status->signaled)))
        << argv.front() << ": " << process.stderr_text();
    return process.stdout_text();
}

// A file of the build, which must be there.
static std::string build_file(const std::string &path)
{
    std::string text = read_file(path);
    EXPECT_FALSE(text.empty()) << "cannot read " << path;
    return text;
}

// The lines of `text` that contain `key`.
static std::string lines_with(const std::string &text, const std::string &key)
{
    std::istringstream lines(text);
    std::string line, found;
    while (std::getline(lines, line))
        if (line.find(key) != std::string::npos)
            found += line + "\n";
    return found;
}

struct Evidence {
    const char *name;
    std::vector<std::string> readelf_options; // read from the binary, or else
    bool from_object_file;                    // from our object file
    std::string line;                         // the line of readelf's output to look at
    std::string present;                      // what it says when the feature is there
    std::string absent = {};                  // what it must not say
    std::string option = {};                  // the option it comes from, if not `present` itself

    friend void PrintTo(const Evidence &e, std::ostream *os) { *os << e.name; }
};

// The options that the configure step found the toolchain without.
static bool lacked(const std::string &option)
{
    const std::string lacked = ";" LACKED_OPTIONS ";";
    return lacked.find(";" + option + ";") != std::string::npos;
}

// GCC and Clang on Linux take every option: nothing may be lost there.
TEST(HardeningOptions, TheToolchainTakesThemAll)
{
    EXPECT_STREQ(LACKED_OPTIONS, "") << "the toolchain lacks: " << LACKED_OPTIONS;
}

class Hardening : public ::testing::TestWithParam<Evidence> {};

TEST_P(Hardening, IsInTheBuild)
{
    const Evidence &e = GetParam();
    const std::string option = e.option.empty() ? e.present : e.option;
    if (lacked(option))
        GTEST_SKIP() << "the toolchain lacks " << option;
    std::vector<std::string> argv = {READELF};
    argv.insert(argv.end(), e.readelf_options.begin(), e.readelf_options.end());
    argv.emplace_back(e.from_object_file ? EXERCICIO1_OBJECT : EXERCICIO1_BINARY);
    const std::string output = run(argv);
    const std::string lines = lines_with(output, e.line);
    EXPECT_NE(lines.find(e.present), std::string::npos) << "no \"" << e.present << "\" in:\n" << output;
    if (!e.absent.empty()) {
        EXPECT_EQ(lines.find(e.absent), std::string::npos) << lines;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Binary, Hardening,
    ::testing::Values(
        // GNU's readelf says "DYN (Position-Independent Executable file)",
        // LLVM's "DYN (Shared object file)": FLAGS_1 tells a PIE.
        Evidence{"PositionIndependent", {"-h"}, false, "Type:", "DYN ("},
        Evidence{"PieFlag", {"-d"}, false, "(FLAGS_1)", " PIE"},
        Evidence{"Relro", {"-lW"}, false, "GNU_RELRO", "GNU_RELRO"},
        Evidence{"BindNow", {"-d"}, false, "(FLAGS) ", "BIND_NOW"},
        Evidence{"NoExecutableStack", {"-lW"}, false, "GNU_STACK", " RW ", "RWE"},
        // What --as-needed gives: nothing that GLUT's link interface brings
        // but the program does not call (libXi), and no C++ runtime, which
        // it does not use. (Debian's gcc passes --as-needed too, so the
        // option itself is checked in the link command.)
        Evidence{"AsNeeded", {"-d"}, false, "(NEEDED)", "libglut.so", "libXi.so"},
        Evidence{"AsNeededNoCxxRuntime", {"-d"}, false, "(NEEDED)", "libGLU.so", "libstdc++.so"},
        // The program has no arrays on the stack and no large frames, so no
        // canary and no probes are emitted: the switches are what the
        // compiler recorded.
        Evidence{"StackProtectorStrong", {"-p", ".GCC.command.line"}, false, "-f", "-fstack-protector-strong"},
        Evidence{"StackClashProtection", {"-p", ".GCC.command.line"}, false, "-f", "-fstack-clash-protection"},
        Evidence{"ControlFlowProtection", {"-p", ".GCC.command.line"}, false, "-f", "-fcf-protection=full"},
        // CET can only be marked on our own object: the start-up files that
        // the linker adds carry no mark, so the program as a whole has none.
        Evidence{"IndirectBranchTracking", {"-n"}, true, "x86 feature:", "IBT", "", "-fcf-protection=full"},
        Evidence{"ShadowStack", {"-n"}, true, "x86 feature:", "SHSTK", "", "-fcf-protection=full"}),
    [](const auto &info) { return std::string(info.param.name); });

// The compile commands, one per source: compilers do not record -D options,
// and warnings leave no mark in what they build.
static std::map<std::string, std::string> compile_commands()
{
    const std::string all = build_file(COMPILE_COMMANDS);
    std::map<std::string, std::string> commands;
    const std::string key = R"("file": ")";
    for (auto at = all.find(key); at != std::string::npos; at = all.find(key, at + 1)) {
        const auto begin = all.rfind('{', at), end = all.find('}', at);
        const auto name_end = all.find('"', at + key.size());
        commands[all.substr(at + key.size(), name_end - at - key.size())] = all.substr(begin, end - begin);
    }
    return commands;
}

TEST(HardeningDefinitions, AreInTheProgramsCompileCommand)
{
    const auto commands = compile_commands();
    const auto main = commands.find(std::string(PROJECT_ROOT) + "/main.cpp");
    ASSERT_NE(main, commands.end());
    const std::string &command = main->second;
    EXPECT_NE(command.find("-D_GLIBCXX_ASSERTIONS"), std::string::npos) << command;
#ifdef EXERCICIO1_SANITIZED
    GTEST_SKIP() << "fortify is left out of sanitizer builds";
#endif
    // Fortify bounds the buffers of libc calls; the program makes none, so
    // the binary shows nothing of it.
    EXPECT_NE(command.find("-D_FORTIFY_SOURCE=3"), std::string::npos) << command;
    EXPECT_NE(command.find("-O"), std::string::npos) << "fortify needs optimisation: " << command;
}

TEST(HardeningWarnings, AreOnForEverySource)
{
    const auto commands = compile_commands();
    ASSERT_GT(commands.size(), 10U);
    for (const auto &[file, command] : commands)
        for (const char *warning : {"-Wall", "-Wextra", "-Wpedantic", "-Wformat=2", "-Wconversion",
                                    "-Wimplicit-fallthrough", "-Werror=format-security"})
            if (!lacked(warning)) {
                EXPECT_NE(command.find(std::string(" ") + warning + " "), std::string::npos)
                    << warning << " in " << file;
            }
}

// Four linker options leave nothing of their own in an executable: -z
// noexecstack and --no-copy-dt-needed-entries are the linker's defaults,
// Debian's gcc passes --as-needed itself, and the linker drops -z nodlopen's
// mark from executables (it is for libraries). So every linker option is
// checked in the link command the build ran.
TEST(HardeningLinkOptions, AreInTheLinkCommand)
{
#ifndef LINK_COMMAND_FILE
    GTEST_SKIP() << "only Makefile generators keep the link command in a file";
#else
    const std::string command = build_file(LINK_COMMAND_FILE);
    for (const std::string option :
         {"-z,relro", "-z,now", "-z,noexecstack", "-z,nodlopen", "--as-needed", "--no-copy-dt-needed-entries"}) {
        if (lacked(option))
            continue;
        // GCC's driver spells it -Wl,-z,relro; Clang's, -Xlinker -z -Xlinker relro.
        std::string xlinker;
        std::istringstream parts(option);
        for (std::string part; std::getline(parts, part, ',');)
            xlinker += (xlinker.empty() ? "-Xlinker " : " -Xlinker ") + part;
        EXPECT_TRUE(command.find("-Wl," + option) != std::string::npos || command.find(xlinker) != std::string::npos)
            << option << " in " << command;
    }
    EXPECT_NE(command.find(" -pie "), std::string::npos) << command;
#endif
}

// What Debian's hardening-check says of the binary: every "no" or "unknown"
// needs its reason here.
TEST(HardeningCheck, FindsNothingUnexplained)
{
#ifdef EXERCICIO1_SANITIZED
    GTEST_SKIP() << "the sanitizers' runtime changes what hardening-check sees";
#endif
#ifndef HARDENING_CHECK
    GTEST_SKIP() << "hardening-check is not installed (Debian's devscripts)";
#else
    static const std::map<std::string, std::string> explained = {
        {"Stack protected", "no arrays on the stack, so no canary (the switch is checked above)"},
        {"Fortify Source functions", "the program calls no libc function that fortify can bound"},
        {"Stack clash protection", "no frame big enough to need probes (the switch is checked above)"},
        {"Control flow integrity", "Debian 12's glibc start-up files carry no CET mark (our object's is checked)"},
    };
    const std::string report = run({HARDENING_CHECK, EXERCICIO1_BINARY}, true);
    std::istringstream lines(report);
    std::string line;
    int features = 0;
    while (std::getline(lines, line)) {
        const auto colon = line.find(": ");
        if (line.empty() || line[0] != ' ' || colon == std::string::npos)
            continue;
        ++features;
        const std::string feature = line.substr(1, colon - 1), verdict = line.substr(colon + 2);
        if (verdict.rfind("yes", 0) == 0)
            continue;
        const auto reason = explained.find(feature);
        EXPECT_NE(reason, explained.end()) << "hardening-check: " << line;
        if (reason != explained.end())
            std::printf("%s: %s (%s)\n", feature.c_str(), verdict.c_str(), reason->second.c_str());
    }
    EXPECT_GE(features, 7) << report;
#endif
}
