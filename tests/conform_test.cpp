// make conform's checker, given something it cannot check: it says what is
// wrong and fails within seconds, and leaves no process behind.

#include "child_process.hpp"

#include <gtest/gtest.h>

#include <dirent.h>
#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <utility>

using namespace harness;

// One program that conform must refuse, and the words it must use. The program is a function
// rather than a path because the cases are built before the test has made its temporary directory;
// the test calls it with that directory once it exists.
struct BadInput {
    // Becomes the last part of the test's name, so it has to be unique in the suite and made of
    // letters and digits.
    const char *name;
    // The program to give conform; cases that need a file make it in `dir`.
    std::function<std::string(const std::string &dir)> program;
    std::string message; // what conform says, in part

    // GoogleTest finds this by argument-dependent lookup and prints the case by name; otherwise it
    // would fall back to dumping the struct's bytes.
    friend void PrintTo(const BadInput &b, std::ostream *os) { *os << b.name; }
};

static std::string made_file(const std::string &path, const std::string &content, mode_t mode)
{
    // The stream is a temporary that closes at the end of this statement, so the content is on
    // file before the mode changes and before anyone tries to run it.
    std::ofstream(path) << content;
    // Set explicitly, since the mode of a newly created file depends on the umask.
    chmod(path.c_str(), mode);
    return path;
}

// Puts off making the file until the test supplies its directory. The content is copied into the
// closure, but the name is kept as a bare pointer, so pass a string literal.
static std::function<std::string(const std::string &)> file(const char *name, const std::string &content, mode_t mode)
{
    return [=](const std::string &dir) { return made_file(dir + "/" + name, content, mode); };
}

// For programs that exist already, or must not exist: the test's directory is ignored.
static std::function<std::string(const std::string &)> path(const std::string &p)
{
    return [=](const std::string &) { return p; };
}

// The header of an executable for another machine: 64-bit ARM.
static std::string foreign_header()
{
    // Zeroed first, so every field not set below is 0: the file is a header with no program or
    // section tables behind it.
    Elf64_Ehdr header{};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = ELFCLASS64;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_type = ET_DYN;
    header.e_machine = EM_AARCH64;
    // The length is given because the header holds zero bytes: read as a C string it would end
    // after 7 bytes, at the zero that follows EI_VERSION.
    return {reinterpret_cast<const char *>(&header), sizeof header};
}

class ConformRefuses : public ::testing::TestWithParam<BadInput> {};

TEST_P(ConformRefuses, WithAClearMessageWithinSeconds)
{
    char dir[] = "/tmp/exercicio1-conform-XXXXXX";
    // mkdtemp writes the final name over the X's, which is why dir is a writable array and not a
    // pointer to a literal.
    ASSERT_NE(mkdtemp(dir), nullptr);
    const BadInput &input = GetParam();
    const std::string program = input.program(dir);
    Spawn spawn;
    spawn.argv = {CONFORM, std::string(dir) + "/report", "--program", program};
    ChildProcess conform(spawn);
    // The longest case waits 10 s for a window that never comes.
    const auto status = conform.wait_for_exit(std::chrono::seconds(20));
    // Not an ASSERT, which would return at once: the directory below is removed even after a
    // timeout. The test of status then guards each use of its value.
    EXPECT_TRUE(status) << "still running after 20 s";
    if (status) {
        EXPECT_TRUE(status->exited_with(2)) << status->describe() << "\n" << conform.output();
        EXPECT_NE(conform.stderr_text().find(input.message), std::string::npos) << conform.output();
        // Asked only once conform itself has ended, so a process found here has outlived the
        // checker that started it.
        EXPECT_FALSE(any_process_runs(program)) << program << " was left running";
    }
    // With an error code remove_all reports a failure instead of throwing, so a cleanup problem
    // does not fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

// NotExecutable and OtherMachine share the same ARM header and differ only in mode, 0644 against
// 0755. The first has both faults, so its message also pins the order: permission is judged before
// the machine.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConformRefuses,
    ::testing::Values(
        BadInput{"Missing", path("/nonexistent/exercicio1"), "/nonexistent/exercicio1: No such file or directory"},
        BadInput{"Directory", path("/tmp"), "/tmp is not a regular file"},
        BadInput{"NotExecutable", file("not-executable", foreign_header(), 0644), "is not executable"},
        BadInput{"NotElf", file("script", "#!/bin/sh\nexit 0\n", 0755), "is not an ELF executable"},
        BadInput{"OtherMachine", file("arm64", foreign_header(), 0755), "is built for another machine than this one"},
        BadInput{"ExitsAtOnce", path("/bin/true"), "ended (exit status 0) before opening a window"},
        BadInput{"Crashes", path(CRASHES),
                 "crashed (killed by signal 11 (Segmentation fault)) before opening a window"},
        BadInput{"NeverOpensAWindow", path(NEVER_OPENS_WINDOW), "opened no window within 10 s"}),
    [](const auto &info) { return std::string(info.param.name); });

// A teacher's reference that cannot be the contract: conform says why, and
// judges no one by it.
struct BadReference {
    const char *name;
    std::string source; // the reference's
    // Empty means that no file is written, so a notes.json that exists but is empty cannot be
    // expressed as a case.
    std::string notes;  // notes.json beside it, if any
    std::string message;

    friend void PrintTo(const BadReference &b, std::ostream *os) { *os << b.name; }
};

class ConformRefusesTheReference : public ::testing::TestWithParam<BadReference> {};

// The program handed over is the project's own build, so that the refusal is put down to the
// reference or its notes, not to the program.
TEST_P(ConformRefusesTheReference, AndJudgesNoOneByIt)
{
    char dir[] = "/tmp/exercicio1-reference-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    chmod(dir, 0755); // the build's sandbox reads it
    const BadReference &bad = GetParam();
    const std::string reference = made_file(std::string(dir) + "/reference.cpp", bad.source, 0644);
    if (!bad.notes.empty())
        made_file(std::string(dir) + "/notes.json", bad.notes, 0644);
    Spawn spawn;
    spawn.argv = {CONFORM, std::string(dir) + "/report", "--reference", reference, "--program", EXERCICIO1_BINARY};
    ChildProcess conform(spawn);
    // The build, then at most the 10 s that a window gets.
    const auto status = conform.wait_for_exit(std::chrono::seconds(60));
    ASSERT_TRUE(status) << "still running after 60 s";
    EXPECT_TRUE(status->exited_with(2)) << status->describe() << "\n" << conform.output();
    EXPECT_NE(conform.stderr_text().find(bad.message), std::string::npos) << conform.output();
    // Exit status 2 and the right message could still come after some checks had run; the absence
    // of this word shows that none was announced.
    EXPECT_EQ(conform.output().find("Checking "), std::string::npos) << "it went on:\n" << conform.output();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

// Gives the notes cases a reference whose source is the project's own, leaving the notes as the
// fault under test. A file that cannot be opened yields an empty string, not an error.
static std::string main_source()
{
    std::ifstream in(PROJECT_ROOT "/main.cpp");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConformRefusesTheReference,
    ::testing::Values(BadReference{"DoesNotCompile", "int main( {\n", "", "does not build"},
                      BadReference{"NeverOpensAWindow", "#include <unistd.h>\nint main() { for (;;) pause(); }\n", "",
                                   "could not be recorded"},
                      BadReference{"ToleranceAsText", main_source(), R"({"tolerance": "2"})",
                                   "the tolerance is a whole number from 0 to 255"},
                      BadReference{"NotesNotJson", main_source(), "{", "notes.json is not valid JSON"}),
    [](const auto &info) { return std::string(info.param.name); });

// A rubric that will not do is refused before anything runs: the message
// says why, and the output folder of an earlier run is left as it was.
struct BadRubric {
    const char *name;
    // Written to rubric.json even when empty, unlike a reference's notes: the Empty case needs a
    // file of 0 bytes.
    std::string text;    // the rubric file's
    std::string message; // what conform says, in part

    friend void PrintTo(const BadRubric &b, std::ostream *os) { *os << b.name; }
};

class ConformRefusesTheRubric : public ::testing::TestWithParam<BadRubric> {};

// The program is the one that crashes, for which conform also exits with 2. The status alone
// therefore does not prove that the rubric was refused; the message, the empty stdout and the
// untouched results do.
TEST_P(ConformRefusesTheRubric, AndChecksNothing)
{
    char dir[] = "/tmp/exercicio1-rubric-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string rubric = made_file(std::string(dir) + "/rubric.json", GetParam().text, 0644);
    std::filesystem::create_directory(std::string(dir) + "/report");
    // Stands for the results of an earlier run, and has to be in place before conform starts.
    const std::string earlier = made_file(std::string(dir) + "/report/results.json", "{}", 0644);
    Spawn spawn;
    spawn.argv = {CONFORM, std::string(dir) + "/report", "--rubric", rubric, "--program", CRASHES};
    ChildProcess conform(spawn);
    const auto status = conform.wait_for_exit(std::chrono::seconds(10));
    ASSERT_TRUE(status) << "still running after 10 s";
    EXPECT_TRUE(status->exited_with(2)) << status->describe() << "\n" << conform.output();
    // The two phrases are looked for separately, so the text between them may change freely.
    for (const std::string &words : {GetParam().message, std::string("; nothing was checked")})
        EXPECT_NE(conform.stderr_text().find(words), std::string::npos) << conform.output();
    EXPECT_EQ(conform.stdout_text(), "") << "it went on";
    std::ifstream kept(earlier);
    // The extra parentheses keep this from being parsed as the declaration of a function. A
    // deleted file reads as empty text, so the comparison below catches removal as well as
    // overwriting.
    const std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "{}") << "the earlier results are gone";
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

// NotJson breaks off after a comma, where a parser expects another key. NoPoints is valid JSON
// with the behaviour one level too high.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConformRefusesTheRubric,
    ::testing::Values(
        BadRubric{"UnknownBehaviour", R"({"points": {"window": 1, "janela": 2}})",
                  R"(names "janela", which is no behaviour; the behaviours are window, image, geometry,)"},
        BadRubric{"NotJson", R"({"points": {"window": 1,})", "is not valid JSON (parse error at line 1"},
        BadRubric{"NoPoints", R"({"window": 1})", R"(gives no "points")"},
        BadRubric{"NegativePoints", R"({"points": {"image": -2}})", R"(gives "image" -2, not a number of points)"},
        BadRubric{"PointsAsText", R"({"points": {"image": "2"}})", R"(gives "image" "2", not a number of points)"},
        BadRubric{"Empty", "", "is not valid JSON"}),
    [](const auto &info) { return std::string(info.param.name); });

// A source is built as a student's compiler builds it: C links its maths
// library, as `gcc a.c -lm` does, and a link error names the student's
// file, as given, never the object or the linker's path.
TEST(ConformBuilds, AsTheStudentsCompilerWould)
{
    char dir[] = "/tmp/exercicio1-build-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    chmod(dir, 0755); // the build's sandbox reads it
    const std::string root = dir;
    // It links, and ends before any window: that is all it needs to say.
    made_file(root + "/raiz.c",
              "#include <math.h>\n#include <stdio.h>\n"
              "int main(int argc, char **argv)\n{\n    (void)argv;\n"
              "    printf(\"%f\\n\", sqrt((double)argc));\n    return 0;\n}\n",
              0644);
    made_file(root + "/falta.cpp", "void desenha();\n\nint main()\n{\n    desenha();\n}\n", 0644);
    // Data, whose reference the linker places in the object, with no line.
    made_file(root + "/dado.cpp",
              "extern int nada;\nint *ponteiro = &nada;\n\nint main()\n{\n    return *ponteiro;\n}\n", 0644);
    Spawn spawn;
    spawn.argv = {CONFORM,    root + "/report",    "--source", root + "/raiz.c",
                  "--source", root + "/falta.cpp", "--source", root + "/dado.cpp"};
    ChildProcess conform(spawn);
    const auto status = conform.wait_for_exit(std::chrono::seconds(120));
    ASSERT_TRUE(status) << "still running after 120 s";
    const std::string said = conform.output();
    EXPECT_NE(said.find("/raiz.c ended (exit status 0); it printed: 1.000000"), std::string::npos) << said;
    EXPECT_EQ(said.find("raiz.c: did not link"), std::string::npos) << said;
    for (const auto &[name, symbol] : {std::pair{"falta.cpp", "desenha"}, {"dado.cpp", "nada"}}) {
        const auto link = said.find(std::string(name) + ": did not link: ");
        ASSERT_NE(link, std::string::npos) << said;
        const std::string line = said.substr(link, said.find('\n', link) - link);
        EXPECT_NE(line.find(symbol), std::string::npos) << line;
        EXPECT_EQ(line.find("main.o"), std::string::npos) << line;
        EXPECT_EQ(line.find("/usr/bin/"), std::string::npos) << line;
        EXPECT_EQ(line.find(std::string(name) + ":/"), std::string::npos) << "named twice: " << line;
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}
