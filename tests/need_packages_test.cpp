// The package check, on a system that is not Debian: it says what is needed
// in words any distribution's user can follow, and lets the build go on.

#include "child_process.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

using namespace harness;

TEST(NeedPackages, WithoutDpkgSaysWhatIsNeededAndGoesOn)
{
    // A PATH with the ordinary tools of any system, but no dpkg-query and no
    // apt-get.
    char dir[] = "/tmp/exercicio1-path-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::vector<std::string> tools = {"bash", "cat", "grep", "id", "env", "sh"};
    for (const auto &tool : tools)
        ASSERT_EQ(symlink(("/usr/bin/" + tool).c_str(), (std::string(dir) + "/" + tool).c_str()), 0) << tool;
    Spawn spawn;
    spawn.argv = {"/bin/bash", NEED_PACKAGES, "cmake", "g++", "libglut-dev"};
    spawn.env = {{"PATH", std::string(dir)}};
    ChildProcess check(spawn);
    const auto status = check.wait_for_exit(std::chrono::seconds(10));
    for (const auto &tool : tools)
        unlink((std::string(dir) + "/" + tool).c_str());
    rmdir(dir);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited_with(0)) << status->describe() << "\n" << check.output();
    const std::string said = check.stderr_text();
    for (const char *words : {"a C++ compiler, CMake, freeglut, GLU and Mesa's GL", "Xvfb, libpng and GoogleTest",
                              "Fedora (dnf) and Arch (pacman)", "CMake reports anything it cannot find"})
        EXPECT_NE(said.find(words), std::string::npos) << words << " not in:\n" << said;
    EXPECT_EQ(said.find("apt-get"), std::string::npos) << said;
}

// The README's lists of Debian packages are the Makefile's, which the check
// installs from: `make packages` says those, and the README each of them as
// a line "- WHAT: `PACKAGES`".
TEST(NeedPackages, TheReadmeListsWhatTheMakefileChecks)
{
    Spawn spawn;
    spawn.argv = {"/usr/bin/make", "-s", "--no-print-directory", "-C", PROJECT_ROOT, "packages"};
    // The lists as the README gives them: for GCC, whatever compiler and
    // make options this build was made with.
    for (const char *name : {"CC", "CXX", "MAKEFLAGS", "MFLAGS", "MAKELEVEL"})
        spawn.env[name] = std::nullopt;
    ChildProcess make(spawn);
    const auto status = make.wait_for_exit(std::chrono::seconds(30));
    ASSERT_TRUE(status && status->exited_with(0)) << make.output();
    std::ifstream in(PROJECT_ROOT "/README.md");
    const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream lines(make.stdout_text());
    int lists = 0;
    for (std::string line; std::getline(lines, line); ++lists) {
        const auto colon = line.find(": ");
        ASSERT_NE(colon, std::string::npos) << line;
        const std::string expected = "- " + line.substr(0, colon) + ": `" + line.substr(colon + 2) + "`";
        EXPECT_NE(readme.find(expected + "\n"), std::string::npos) << "README.md lacks the line\n" << expected;
    }
    EXPECT_EQ(lists, 6);
}
