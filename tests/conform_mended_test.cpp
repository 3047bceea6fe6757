// A class of students' faulty files, each told its causes, then mended by
// them alone: every cause's change applied to the line it names (in its
// place, before it, after it, or the line taken out) makes the file pass
// whole. A fault told as two causes, a change that mends half of it, or a
// change on the wrong line, fails here. The causes are read in Portuguese,
// the class's language; their code is the same in any.

#include "class_run.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;

// A faulty file: main.cpp (or a copy of the class's) with texts replaced,
// and how many faults it has.
struct Faulty {
    const char *name;
    const char *from; // main.cpp, else a copy of COPIES_DIR
    std::vector<std::pair<const char *, const char *>> edits;
    size_t faults;

    friend void PrintTo(const Faulty &f, std::ostream *os) { *os << f.name; }
};

// The crash's line, which only the student can mend: the test takes it out.
static const char *const crash_line = "    int *nowhere = nullptr; if (argc < 100) *nowhere = 1;";

static const Faulty faulty[] = {
    // C that uses its maths library: nothing to mend.
    {"raiz.c",
     "main.cpp",
     {{"#include <GL/glut.h>", "#include <GL/glut.h>\n#include <math.h>"},
      {"glVertex2f(-0.5F, -0.5F);", "glVertex2f((float)-sqrt(0.25), -0.5F);"}},
     0},
    {"windows.cpp", "main.cpp", {{"#include <GL/glut.h>", "#include <windows.h>\n#include <GL/glut.h>"}}, 1},
    {"crash.cpp",
     "main.cpp",
     {{"    glutInit(&argc, argv);\n",
       "    glutInit(&argc, argv);\n    int *nowhere = nullptr; if (argc < 100) *nowhere = 1;\n"}},
     1},
    {"tamanho.cpp", "main.cpp", {{"glutInitWindowSize(500, 500)", "glutInitWindowSize(640, 480)"}}, 1},
    {"vermelho.cpp", "main.cpp", {{"glColor3f(0.0F, 0.0F, 0.0F)", "glColor3f(1.0F, 0.0F, 0.0F)"}}, 1},
    {"sem_identidade.cpp", "main.cpp", {{"    glMatrixMode(GL_PROJECTION);\n    glLoadIdentity();\n", ""}}, 1},
    {"posicao.cpp",
     "main.cpp",
     {{"glutInitWindowSize(500, 500);\n", "glutInitWindowSize(500, 500);\n    glutInitWindowPosition(100, 100);\n"}},
     1},
    // The class's own copies, as sources.
    {"no_flush.cpp", "no_flush.cpp", {}, 1},
    {"white_points_of_size_4.cpp", "white_points_of_size_4.cpp", {}, 2},
    {"window_500_by_501.cpp", "window_500_by_501.cpp", {}, 1},
    {"accented_title.cpp", "accented_title.cpp", {}, 1},
    {"double_buffered.cpp", "double_buffered.cpp", {}, 1},
    {"double_without_swap.cpp", "double_without_swap.cpp", {}, 1},
    {"ortho_of_one.cpp", "ortho_of_one.cpp", {}, 1},
};

static std::string read(const std::string &path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

static std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The folder of the class's files, readable by the sandbox's user.
static std::string class_folder(const std::string &name)
{
    std::string dir = std::string(CLASS_OUTPUT_DIR) + "-" + name + "-files";
    fs::remove_all(dir);
    fs::create_directories(dir);
    chmod(dir.c_str(), 0755);
    return dir;
}

static std::string write(const std::string &dir, const std::string &name, const std::string &text)
{
    std::string path = dir + "/" + name;
    std::ofstream(path) << text;
    chmod(path.c_str(), 0644);
    return path;
}

static std::string faulty_text(const Faulty &f)
{
    std::string text = read(std::string(f.from) == "main.cpp" ? MAIN_SOURCE : COPIES_DIR "/" + std::string(f.from));
    for (const auto &[from, to] : f.edits) {
        const auto at = text.find(from);
        if (at == std::string::npos)
            return "";
        text.replace(at, std::string(from).size(), to);
    }
    return text;
}

// The file with each cause's change made, the last line first so that the
// others' numbers hold; a crash's line taken out. Empty, with why, where a
// cause cannot be applied.
static std::string mended(const std::string &text, const nlohmann::json &causes, std::string &why)
{
    auto lines = lines_of(text);
    std::vector<std::pair<size_t, const nlohmann::json *>> at;
    for (const auto &c : causes) {
        const std::string where = c.at("where");
        const auto colon = where.rfind(':');
        if (colon == std::string::npos) {
            why = "a cause names no line: " + c.dump();
            return "";
        }
        at.emplace_back(std::stoul(where.substr(colon + 1)), &c);
    }
    std::sort(at.begin(), at.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &[number, cause] : at) {
        if (number == 0 || number > lines.size()) {
            why = "no such line: " + cause->dump();
            return "";
        }
        const std::string edit = cause->value("edit", "replace"), change = cause->at("change");
        const auto line = lines.begin() + static_cast<std::ptrdiff_t>(number - 1);
        if (cause->at("fault") == "crash") {
            if (*line != crash_line) {
                why = "the crash's cause names another line: " + *line;
                return "";
            }
            lines.erase(line);
        } else if (change.empty() && edit != "remove") {
            why = "a cause gives no change: " + cause->dump();
            return "";
        } else if (edit == "remove") {
            lines.erase(line);
        } else if (edit == "before") {
            lines.insert(line, change);
        } else if (edit == "after") {
            lines.insert(line + 1, change);
        } else {
            *line = change;
        }
    }
    std::string out;
    for (const auto &line : lines)
        out += line + "\n";
    return out;
}

class Mended : public ::testing::TestWithParam<Faulty> {
protected:
    // The class, told its causes in Portuguese; then mended, and checked again.
    static void SetUpTestSuite()
    {
        const std::string told_dir = class_folder("faulty"), mended_dir = class_folder("mended");
        std::vector<std::string> args;
        for (const auto &f : faulty)
            args.insert(args.end(), {"--source", write(told_dir, f.name, faulty_text(f))});
        told = new ClassRun(run_conform(std::string(CLASS_OUTPUT_DIR) + "-faulty", args, {{"CONFORM_LANG", "pt_BR"}}));
        args.clear();
        for (const auto &f : faulty) {
            const auto *s = submission_in(told->results, f.name);
            std::string why;
            const std::string text = s != nullptr ? mended(faulty_text(f), s->at("causes"), why) : "";
            if (!text.empty())
                args.insert(args.end(), {"--source", write(mended_dir, f.name, text)});
        }
        again = new ClassRun(run_conform(std::string(CLASS_OUTPUT_DIR) + "-mended", args));
    }
    static void TearDownTestSuite()
    {
        delete told;
        delete again;
    }
    static inline ClassRun *told = nullptr, *again = nullptr;
};

TEST_P(Mended, ByItsCausesItPassesWhole)
{
    const Faulty &f = GetParam();
    ASSERT_FALSE(faulty_text(f).empty()) << "the copy no longer holds the text it changes";
    const auto *s = submission_in(told->results, f.name);
    ASSERT_NE(s, nullptr) << told->output;
    const auto &causes = s->at("causes");
    EXPECT_EQ(causes.size(), f.faults) << "one cause a fault: " << causes.dump(1);
    for (const auto &c : causes) {
        EXPECT_FALSE(c.at("where").get<std::string>().empty()) << "no line: " << c.dump();
        EXPECT_FALSE(c.at("what").get<std::string>().empty()) << c.dump();
    }
    if (f.faults > 0) {
        std::string why;
        ASSERT_FALSE(mended(faulty_text(f), causes, why).empty()) << why;
    }
    const auto *after = submission_in(again->results, f.name);
    ASSERT_NE(after, nullptr) << again->output;
    for (const auto &line : after->at("behaviours"))
        EXPECT_EQ(line.at("status"), "PASS")
            << line.at("behaviour").get<std::string>() << " (" << line.at("desktop").get<std::string>()
            << "): " << line.at("reason") << "\nafter: " << causes.dump(1);
    EXPECT_EQ(after->at("score"), 10) << causes.dump(1);
    EXPECT_TRUE(after->at("causes").empty()) << after->at("causes").dump(1);
}

INSTANTIATE_TEST_SUITE_P(Class, Mended, ::testing::ValuesIn(faulty), [](const auto &info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
});
