// conform: checks a build of exercicio1, ours or anyone's, against the
// program's behaviour, with the test suite's own checks, and reports one line
// per behaviour and a page with pictures of what was seen.
//
//   conform PROGRAM OUTPUT-DIRECTORY
//
// Exits 0 only when every behaviour passes; 2 when PROGRAM cannot be checked.

#include "child_process.hpp"
#include "deadline.hpp"
#include "desktop.hpp"
#include "png_file.hpp"
#include "x_client.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include <elf.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace harness;

// first_look compares the window's WM_NAME with this exactly.
static const std::string title = "GLUT: Exercicio 1";
static constexpr auto window_timeout = 10s;
static constexpr auto frame_timeout = 10s;
static constexpr auto exit_timeout = 5s;
// Memcheck takes ~25 s on a quiet machine, the rest a few seconds each.
static constexpr auto check_timeout = 180s;

// The behaviours, each made of the suite's checks whose names it claims. The
// checks of our own build (hardening, the private server) are in none.
struct Behaviour {
    const char *name;
    // Takes the full name, "Suite.Test/Parameter". A check that several behaviours claim counts in
    // each of them; one that none claims is not run.
    std::function<bool(const std::string &check)> claims;
};

// rfind from position 0 can match only at the start, so the rest of a long name is not searched.
static bool starts_with(const std::string &s, const std::string &prefix)
{
    return s.rfind(prefix, 0) == 0;
}

// The desktop is the last part of a name, after '/' when it is the whole parameter and after '_'
// when it follows another one: "Desktops/Window_.Shows/Openbox" is on Openbox. The bare word
// "Openbox" is not, as a mark must stand before it.
static bool on_desktop(const std::string &check, const std::string &desktop)
{
    const auto ends_with = [&](char mark) {
        const std::string suffix = std::string(1, mark) + desktop;
        return check.size() > suffix.size() && check.compare(check.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    return ends_with('/') || ends_with('_');
}

// Names ending in Openbox or Weston are turned away first, so what fails only there counts against
// that desktop's line and not against, say, "window". The prefixes end in '.', so "Calls." does
// not claim a suite whose name merely begins with Calls.
static bool on_bare(const std::string &check, std::initializer_list<const char *> prefixes)
{
    if (on_desktop(check, "Openbox") || on_desktop(check, "Weston"))
        return false;
    return std::any_of(prefixes.begin(), prefixes.end(), [&](const char *p) { return starts_with(check, p); });
}

// The report keeps this order. A new suite has to be claimed here, or conform leaves it out.
static const std::vector<Behaviour> behaviours = {
    {"window", [](const std::string &c) { return on_bare(c, {"Desktops/Window_."}); }},
    {"image",
     [](const std::string &c) {
         return on_bare(c, {"Desktops/Image_.", "Triggers/ImageAfterRedisplay."});
     }},
    {"geometry", [](const std::string &c) { return on_bare(c, {"Sizes/Points."}); }},
    {"calls", [](const std::string &c) { return on_bare(c, {"Calls."}); }},
    {"command line",
     [](const std::string &c) {
         return on_bare(
             c, {"Cases/AcceptedCommandLine.", "Hostile/AcceptedCommandLine.", "Cases/ToolkitRefusesCommandLine."});
     }},
    {"ending",
     [](const std::string &c) {
         return on_bare(c, {"Ending.", "Cases/WithoutDisplay.", "Desktops/EndingOnDesktop."});
     }},
    {"faults", [](const std::string &c) { return on_bare(c, {"Faults."}); }},
    {"load", [](const std::string &c) { return on_bare(c, {"Load."}); }},
    {"input", [](const std::string &c) { return on_bare(c, {"Input."}); }},
    {"window manager (openbox)",
     [](const std::string &c) {
         return on_desktop(c, "Openbox") || starts_with(c, "WindowManager.") ||
                starts_with(c, "Actions/WindowManagerAction.");
     }},
    {"Wayland desktop (weston, Xwayland)", [](const std::string &c) { return on_desktop(c, "Weston"); }},
    {"memory (valgrind memcheck)", [](const std::string &c) { return on_bare(c, {"Memcheck."}); }},
};

// ---- Is it a program this machine can run? ----

static std::optional<Elf64_Ehdr> elf_header(const std::string &path)
{
    // A file shorter than the header fails the read, so it counts as no ELF file, just like one
    // with other first bytes. A 32-bit file can be read this way too: the identification, type and
    // machine lie at the same offsets in both classes.
    std::ifstream file(path, std::ios::binary);
    Elf64_Ehdr header{};
    if (!file.read(reinterpret_cast<char *>(&header), sizeof header) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        return std::nullopt;
    return header;
}

// Returns an empty string for a program that can be tried, or else the reason why not. Each test
// relies on those before it: the file exists, is regular and may be executed before its header is
// read.
static std::string not_runnable(const std::string &path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return path + ": " + std::strerror(errno);
    if (!S_ISREG(st.st_mode))
        return path + " is not a regular file";
    if (access(path.c_str(), X_OK) != 0)
        return path + " is not executable (chmod +x it, or build it again)";
    const auto header = elf_header(path);
    if (!header)
        return path + " is not an ELF executable (a script or a text file?): give the compiled program";
    // This machine's kind is the one this checker was built for.
    const auto own = elf_header("/proc/self/exe");
    // Both are compared, since a machine number alone does not tell the 32-bit from the 64-bit
    // class.
    if (!own || header->e_ident[EI_CLASS] != own->e_ident[EI_CLASS] || header->e_machine != own->e_machine)
        return path + " is built for another machine than this one";
    // Position-independent executables have the type ET_DYN, so ET_EXEC alone would refuse most of
    // today's builds.
    if (header->e_type != ET_EXEC && header->e_type != ET_DYN)
        return path + " is an ELF file but not an executable (an object file or a core?)";
    return {};
}

// ---- Pictures ----

static std::string base64(const std::string &bytes)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Three bytes make 24 bits, cut into four digits of 6 bits: "Man" is 0x4D616E, which gives 19,
    // 22, 5 and 46, or "TWFu". Without the casts to unsigned char, bytes from 0x80 up could be
    // negative and spoil the bits above them.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned n = (static_cast<unsigned char>(bytes[i]) << 16U) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8U) | static_cast<unsigned char>(bytes[i + 2]);
        out += {digits[(n >> 18U) & 63U], digits[(n >> 12U) & 63U], digits[(n >> 6U) & 63U], digits[n & 63U]};
    }
    // One byte left over gives two digits and "==", two give three digits and "=". "M" alone
    // becomes "TQ==". With nothing left, neither branch runs.
    if (i + 1 == bytes.size()) {
        const unsigned n = static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << 16U;
        out += {digits[(n >> 18U) & 63U], digits[(n >> 12U) & 63U], '=', '='};
    } else if (i + 2 == bytes.size()) {
        const unsigned n =
            (static_cast<unsigned char>(bytes[i]) << 16U) | (static_cast<unsigned char>(bytes[i + 1]) << 8U);
        out += {digits[(n >> 18U) & 63U], digits[(n >> 12U) & 63U], digits[(n >> 6U) & 63U], '='};
    }
    return out;
}

static std::string read_file(const std::string &path)
{
    // A file that cannot be opened gives an empty string, not an exception. Binary, as it reads
    // PNG files.
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The middle of the window, world -1 to 1 on both axes, where the points
// are, each pixel made `scale` times as big.
static Image enlarged_middle(const Image &image, int scale)
{
    // The middle half starts a quarter in from each side: a 500x500 window gives 250x250 pixels
    // from (125, 125), which at scale 4 is a picture of 1000x1000.
    const int x0 = image.width / 4, y0 = image.height / 4;
    Image out;
    out.width = image.width / 2 * scale;
    out.height = image.height / 2 * scale;
    out.rows.reserve(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
    for (int row = 0; row < out.height; ++row) // top row first
        for (int col = 0; col < out.width; ++col)
            out.rows.push_back(image.at(x0 + col / scale, y0 + (out.height - 1 - row) / scale));
    return out;
}

struct Picture {
    std::string caption;
    std::string path;
};

// Lists the picture only once its file is written, so the page has no figure without a file. A
// failure is printed and costs just that picture: the callers go on.
static bool save(const Image &image, const std::string &path, std::vector<Picture> &pictures,
                 const std::string &caption)
{
    std::string error;
    if (!write_png(image, path, error)) {
        std::fprintf(stderr, "conform: %s\n", error.c_str());
        return false;
    }
    pictures.push_back({caption, path});
    return true;
}

// ---- A first look: does it open the window at all? ----

static std::string how_it_ended(ChildProcess &program)
{
    // poll() is dereferenced unchecked, so call this only after running() has been false.
    const auto status = *program.poll();
    std::string text = status.signaled ? "crashed (" + status.describe() + ")" : "ended (" + status.describe() + ")";
    std::string printed = program.output();
    if (!printed.empty()) {
        // Keeps the first line only. With no newline find gives npos, and min then leaves the text
        // whole.
        printed.resize(std::min(printed.find('\n'), printed.size()));
        text += "; it printed: " + printed;
    }
    return text;
}

// Runs the program once on a private X server and returns what keeps it from
// being checked, if anything; saves the window as first shown.
static std::string first_look(const std::string &program_path, const std::string &out, std::vector<Picture> &pictures)
{
    // Declared in this order so that they are destroyed in reverse: the program's object first,
    // then the X client, and the desktop both of them need last.
    Desktop desktop(DesktopKind::Bare);
    XClient x(desktop.display(), desktop.cookie());
    Spawn spawn;
    spawn.argv = {program_path};
    spawn.env = desktop.client_env();
    ChildProcess program(spawn);
    // The second argument turns true once the program has ended, so that a crash at the start need
    // not take the whole timeout.
    const auto window = x.wait_for_client_window(window_timeout, [&] { return !program.running(); });
    if (!window) {
        if (!program.running())
            return program_path + " " + how_it_ended(program) + " before opening a window";
        return program_path + " opened no window within " + std::to_string(window_timeout.count()) + " s";
    }
    const auto name = x.text_property(*window, "WM_NAME");
    // A window without a name also differs from the title, and the message then shows "".
    if (name != title)
        return program_path + " opened a window titled \"" + name.value_or("") + "\", not \"" + title + "\"";
    // White is the root window showing through, so no white means that the program has drawn
    // everywhere. A window that stays white is no reason to stop here: its picture is saved and
    // the checks judge it.
    const auto image = x.wait_for_image(
        *window, [&](const Image &i) { return !i.any(white) || !program.running(); }, frame_timeout);
    if (image)
        save(*image, out + "/first-shown.png", pictures, "The window as first shown");
    // Asked again after the wait, since a program may open its window and then die while drawing.
    if (!program.running())
        return program_path + " " + how_it_ended(program) + " after opening its window";
    return {};
}

// The window with the drawing colour made white, at 500 x 500 and at 800 x 400.
static void points_pictures(const std::string &program_path, const std::string &out, std::vector<Picture> &pictures)
{
    Desktop desktop(DesktopKind::Bare);
    XClient x(desktop.display(), desktop.cookie());
    Spawn spawn;
    spawn.argv = {program_path};
    spawn.env = desktop.client_env();
    // Set after the desktop's variables have been copied in, which would otherwise replace it.
    spawn.env["LD_PRELOAD"] = WHITE_POINTS_PRELOAD;
    ChildProcess program(spawn);
    const auto window = x.wait_for_client_window(window_timeout);
    // Gives up quietly: first_look has already seen this program open a window, and these pictures
    // decide no result.
    if (!window)
        return;
    for (const auto &size : {std::pair{500, 500}, {800, 400}}) {
        const int width = size.first, height = size.second;
        // 500 is the width the window is expected to open with, so only the second size needs a
        // resize.
        if (width != 500)
            x.resize(*window, width, height);
        // Drawn once no white is left but the points: a frame at this size.
        const auto image = x.wait_for_image(
            *window,
            [&](const Image &i) {
                // The size test turns away a frame from before the resize. Then 1 to 3 lit pixels
                // mean a finished frame: none means the points are not drawn yet, and many mean
                // that white still shows where the window grew.
                const auto lit = i.pixels_not(black).size();
                return i.width == width && i.height == height && lit <= 3 && lit > 0;
            },
            frame_timeout);
        if (!image)
            continue;
        const std::string name = std::to_string(width) + "x" + std::to_string(height);
        std::string caption = "Drawing colour made visible, " + name;
        caption += ": the middle of the window (world -1 to 1), enlarged 4 times; lit: ";
        // The caption lists the pixels of the whole image in window coordinates, not those of the
        // enlarged middle.
        caption += describe(image->pixels_not(black));
        std::string file = out;
        file += "/points-" + name + ".png";
        save(enlarged_middle(*image, 4), file, pictures, caption);
    }
    x.request_close(*window);
    // How it ends is not looked at here; the "ending" checks judge that.
    program.wait_for_exit(exit_timeout);
}

// ---- Running the checks ----

static std::vector<std::string> list_checks()
{
    Spawn spawn;
    spawn.argv = {TESTS_BINARY, "--gtest_list_tests"};
    ChildProcess list(spawn);
    const auto status = list.wait_for_exit(30s);
    // The exception reaches main, which exits with 2: without a list there is nothing to report
    // on.
    if (!status || !status->exited_with(0))
        throw std::runtime_error("cannot list the checks: " + list.output());
    std::vector<std::string> checks;
    std::istringstream lines(list.stdout_text());
    std::string line, suite;
    while (std::getline(lines, line)) {
        if (line.empty())
            continue;
        // GoogleTest prints a suite at the start of a line and its tests indented below it, so
        // `suite` holds for the lines that follow. Cutting at the first space drops a trailing "#
        // TypeParam = ..." remark.
        if (line[0] != ' ') {
            suite = line.substr(0, line.find(' '));
            continue;
        }
        const auto begin = line.find_first_not_of(' ');
        // "  Is/Help  # GetParam() = ..." under "Cases/AcceptedCommandLine." becomes
        // "Cases/AcceptedCommandLine.Is/Help", a name that --gtest_filter takes. When no space
        // follows, the huge length is cut to the end of the line by substr.
        checks.push_back(suite + line.substr(begin, line.find(' ', begin) - begin));
    }
    return checks;
}

// `reason` stays empty for a check that passed. `pictures` holds the paths found in its output.
struct Result {
    std::string check;
    bool passed = false;
    std::string reason;
    std::vector<std::string> pictures;
};

// The lines of the first failure in GoogleTest's output.
static std::vector<std::string> first_failure_block(const std::string &output)
{
    std::istringstream lines(output);
    std::string line;
    std::vector<std::string> block;
    bool in_failure = false;
    while (std::getline(lines, line)) {
        // Matches a line such as "file.cpp:12: Failure"; the ending compared is 9 characters long.
        const bool failure_head = line.size() > 9 && line.compare(line.size() - 9, 9, ": Failure") == 0;
        if (in_failure && (failure_head || starts_with(line, "[  FAILED  ]") || starts_with(line, "[       OK ]")))
            break;
        if (in_failure)
            block.push_back(line);
        // Set after the push, so the head line with its file and number is not part of the block.
        // The block ends before the next failure's head or the test's own result line.
        in_failure = in_failure || failure_head;
    }
    return block;
}

static std::string joined(std::vector<std::string>::const_iterator begin, std::vector<std::string>::const_iterator end)
{
    std::string text;
    // Joins the lines with single spaces and without their indentation. For an empty or blank line
    // find_first_not_of gives npos, and min turns that into the line's size, so that substr does
    // not throw.
    for (auto it = begin; it != end; ++it)
        text += (text.empty() ? "" : " ") + it->substr(std::min(it->find_first_not_of(' '), it->size()));
    return text;
}

// The message of a failed condition: "  Actual: false (MESSAGE)".
static std::optional<std::string> condition_message(const std::vector<std::string> &block)
{
    const auto at = std::find_if(block.begin(), block.end(),
                                 [](const std::string &l) { return starts_with(l, "  Actual: false ("); });
    if (at == block.end())
        return std::nullopt;
    // The message may run over several lines, up to GoogleTest's "Expected: true". When that is
    // missing, the rest of the block is taken.
    const auto end =
        std::find_if(at, block.end(), [](const std::string &l) { return starts_with(l, "Expected: true"); });
    // joined() has removed the two leading spaces, so the 15 characters dropped are "Actual: false
    // (". "  Actual: false (still running)" gives "still running", once the closing bracket is
    // taken off below.
    std::string message = joined(at, end).substr(15);
    if (!message.empty() && message.back() == ')')
        message.pop_back();
    return message;
}

// The first failure, said in one line: the message of a failed condition,
// or else the message the check added after GoogleTest's own lines, with the
// values it compared.
static std::string first_failure(const std::string &output)
{
    const auto block = first_failure_block(output);
    if (const auto message = condition_message(block))
        return *message;
    static const char *const framework[] = {"Expected", "Value of:", "Which is:", "With diff:", "Actual:"};
    // A line is the check's own when it has text and starts neither with a space, as GoogleTest's
    // indented values do, nor with a diff mark (+, -, @), nor with one of the words above.
    const auto is_own = [&](const std::string &l) {
        return !l.empty() && std::string(" +-@").find(l[0]) == std::string::npos &&
               std::none_of(std::begin(framework), std::end(framework),
                            [&](const char *f) { return starts_with(l, f); });
    };
    std::string values;
    for (const auto &l : block) {
        const auto at = l.find("Which is: ");
        // Drops the 10 characters of "Which is: ". Two compared variables holding 4 and 5 give "4
        // vs 5".
        if (at != std::string::npos)
            values += (values.empty() ? "" : " vs ") + l.substr(at + 10);
    }
    const auto own = std::find_if(block.rbegin(), block.rend(), is_own);
    // With no line of its own the whole block is the reason. An empty block, as when the test
    // process died without reporting a failure, gives plain "failed".
    if (own == block.rend())
        return block.empty() ? "failed" : joined(block.begin(), block.end());
    // The search ran backwards, so this starts at the last own line. A reverse iterator's base()
    // points one past its element, hence the - 1.
    std::string reason = joined(own.base() - 1, block.end());
    if (!values.empty())
        reason += " (" + values + ")";
    return reason;
}

static std::vector<std::string> pictures_in(const std::string &output)
{
    std::vector<std::string> paths;
    const std::string mark = "[picture: ";
    for (auto at = output.find(mark); at != std::string::npos; at = output.find(mark, at + 1)) {
        const auto end = output.find(']', at);
        const std::string path = output.substr(at + mark.size(), end - at - mark.size());
        // A path printed more than once is listed once, in the order of first appearance, so the
        // page does not repeat a picture.
        if (std::find(paths.begin(), paths.end(), path) == paths.end())
            paths.push_back(path);
    }
    return paths;
}

static std::string without_pictures(std::string text)
{
    // Searches from the start again after each erase, since the positions have moved. The space
    // before the mark goes with it: "not black [picture: /a/b.png] (x)" becomes "not black (x)".
    for (auto at = text.find(" [picture: "); at != std::string::npos; at = text.find(" [picture: "))
        text.erase(at, text.find(']', at) - at + 1);
    return text;
}

// A reason short enough for one line of a terminal.
static std::string one_line(std::string text)
{
    constexpr size_t longest = 240;
    if (text.size() > longest) {
        // At most 240 bytes and the dots remain. The page still gives the whole reason under its
        // failed check.
        text.resize(longest);
        text += "...";
    }
    return text;
}

static int cpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // Counts the processors this process may run on, not those of the machine, so a run confined
    // to two of them starts two checks at once. When the call fails, 2 is assumed.
    return sched_getaffinity(0, sizeof set, &set) == 0 ? std::max(1, CPU_COUNT(&set)) : 2;
}

// Gives each check a process of its own, so that a crash or a hang costs only that check. The
// results come in the order in which the checks are collected, not that of `checks`, so the reason
// a behaviour shows may come from another check on the next run.
static std::vector<Result> run_checks(const std::vector<std::string> &checks, const std::string &program_path,
                                      const std::string &pictures_dir)
{
    struct Running {
        std::string check;
        std::unique_ptr<ChildProcess> process;
        // Counted from this check's own start, so a check does not pay for the time it waited for
        // a free place.
        Clock::time_point deadline;
    };
    std::vector<Result> results;
    std::vector<Running> running;
    size_t next = 0;
    const auto parallel = static_cast<size_t>(cpus());
    while (next < checks.size() || !running.empty()) {
        while (next < checks.size() && running.size() < parallel) {
            Spawn spawn;
            // The filter is one full name, so one check runs. Colour codes would stand before the
            // marks that first_failure_block looks for at the start of a line.
            spawn.argv = {TESTS_BINARY, "--gtest_filter=" + checks[next], "--gtest_color=no"};
            // The test process reads both: the first decides which program it starts, the second
            // where it saves pictures of failures.
            spawn.env = {{"EXERCICIO1_UNDER_TEST", program_path}, {"EXERCICIO1_PICTURES", pictures_dir}};
            running.push_back({checks[next], std::make_unique<ChildProcess>(spawn), Clock::now() + check_timeout});
            ++next;
        }
        // Sleeps until at least one check has ended or is overdue. The sweep below collects each
        // one that is ready, and the outer loop then fills the places that are free.
        wait_until(
            [&] {
                return std::any_of(running.begin(), running.end(),
                                   [](Running &r) { return !r.process->running() || Clock::now() >= r.deadline; });
            },
            check_timeout);
        for (auto it = running.begin(); it != running.end();) {
            const bool timed_out = it->process->running() && Clock::now() >= it->deadline;
            if (it->process->running() && !timed_out) {
                ++it;
                continue;
            }
            // kill() ends an overdue check and gives its status. Otherwise running() was false, so
            // poll() has a status to dereference.
            const ExitStatus status = timed_out ? it->process->kill() : *it->process->poll();
            const std::string output = it->process->output();
            // The exit status alone decides; the output only supplies the reason and the pictures.
            Result result{it->check, status.exited_with(0), {}, pictures_in(output)};
            if (timed_out)
                result.reason = "did not finish within " + std::to_string(check_timeout.count()) + " s";
            else if (!result.passed)
                result.reason = without_pictures(first_failure(output));
            std::printf("%s", result.passed ? "." : "F");
            std::fflush(stdout);
            results.push_back(std::move(result));
            // erase returns the element after the removed one, so the iterator must not be
            // advanced as well.
            it = running.erase(it);
        }
    }
    std::printf("\n");
    return results;
}

// ---- The report ----

static std::string html_escape(const std::string &text)
{
    std::string out;
    // Each character is looked at once, so the '&' of an entity just added is not escaped again.
    // The quote matters because captions go into an alt attribute. Example: a<"b" becomes
    // a&lt;&quot;b&quot;.
    for (const char c : text) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

static std::string figure(const Picture &picture)
{
    // The picture's bytes go into the page itself, so index.html can be moved or sent without its
    // pictures.
    return "<figure><img alt=\"" + html_escape(picture.caption) + "\" src=\"data:image/png;base64," +
           base64(read_file(picture.path)) + "\"><figcaption>" + html_escape(picture.caption) +
           "</figcaption></figure>\n";
}

struct Line {
    std::string behaviour;
    bool passed;
    std::string reason; // of the first failed check
    // These point into the vector given to summarize, which has to outlive the lines and must not
    // grow or shrink meanwhile.
    std::vector<const Result *> failed;
    // All checks the behaviour claims, passed or not; the page gets the number passed by
    // subtracting the failed ones.
    size_t checks;
};

static void write_page(const std::string &path, const std::string &program_path, const std::vector<Line> &lines,
                       const std::vector<Picture> &pictures, const std::string &summary)
{
    std::ofstream page(path);
    page << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
         << "<title>exercicio1 conformance: " << html_escape(summary) << "</title>\n"
         << "<style>body{font-family:sans-serif;margin:2em;background:#f4f4f4}"
            "table{border-collapse:collapse}td,th{border:1px solid #999;padding:.3em .6em;text-align:left;"
            "vertical-align:top}.PASS{color:#060;font-weight:bold}.FAIL{color:#b00;font-weight:bold}"
            "figure{display:inline-block;margin:1em;vertical-align:top;max-width:100%}"
            "img{image-rendering:pixelated;border:1px solid #999;max-width:100%}"
            "figcaption{max-width:40em}</style></head><body>\n"
         << "<h1>exercicio1 conformance</h1>\n<p>Program: <code>" << html_escape(program_path) << "</code><br>"
         << html_escape(summary) << "</p>\n<table><tr><th>behaviour</th><th>result</th><th>checks</th>"
         << "<th>what was seen</th></tr>\n";
    for (const auto &line : lines)
        page << "<tr><td>" << html_escape(line.behaviour) << "</td><td class=\"" << (line.passed ? "PASS" : "FAIL")
             << "\">" << (line.passed ? "PASS" : "FAIL") << "</td><td>" << line.checks - line.failed.size() << " of "
             << line.checks << " passed</td><td>" << html_escape(line.reason) << "</td></tr>\n";
    page << "</table>\n<h2>The window</h2>\n";
    for (const auto &picture : pictures)
        page << figure(picture);
    bool any_failed = false;
    for (const auto &line : lines)
        for (const Result *result : line.failed) {
            // Written before the first failure only, so a page without failures has no empty
            // section.
            if (!any_failed)
                page << "<h2>Failed checks</h2>\n";
            any_failed = true;
            page << "<h3>" << html_escape(line.behaviour) << ": <code>" << html_escape(result->check)
                 << "</code></h3>\n<p>" << html_escape(result->reason) << "</p>\n";
            for (const auto &picture : result->pictures)
                page << figure({"The last image this check captured", picture});
        }
    page << "</body></html>\n";
}

// One line per behaviour, from the results of its checks.
static std::vector<Line> summarize(const std::vector<Result> &results)
{
    std::vector<Line> lines;
    for (const auto &behaviour : behaviours) {
        Line line{behaviour.name, true, {}, {}, 0};
        for (const auto &result : results) {
            if (!behaviour.claims(result.check))
                continue;
            ++line.checks;
            if (result.passed)
                continue;
            // `passed` is still true only at the first failure, so this has to come before it is
            // cleared. Later failures keep that reason and join `failed`.
            if (line.passed)
                line.reason = one_line(result.reason) + " (" + result.check + ")";
            line.passed = false;
            line.failed.push_back(&result);
        }
        lines.push_back(line);
    }
    return lines;
}

static int conform(const std::string &program_arg, const std::string &out)
{
    char resolved[PATH_MAX];
    const std::string reason = not_runnable(program_arg);
    if (!reason.empty()) {
        std::fprintf(stderr, "conform: %s\n", reason.c_str());
        return 2;
    }
    // The checks get an absolute path, which does not depend on the folder they run in. If it
    // cannot be resolved, the path is used as given.
    const std::string program_path = realpath(program_arg.c_str(), resolved) != nullptr ? resolved : program_arg;
    mkdir(out.c_str(), 0755);
    const std::string pictures_dir = out + "/pictures";
    Spawn clean;
    // Clears out the pictures of an earlier run, so the folder shows this one only. The "--" keeps
    // a path that begins with '-' from being read as an option.
    clean.argv = {"/bin/rm", "-rf", "--", pictures_dir};
    ChildProcess(clean).wait_for_exit(10s);
    mkdir(pictures_dir.c_str(), 0755);

    std::printf("Checking %s\n", program_path.c_str());
    std::vector<Picture> pictures;
    const std::string cannot = first_look(program_path, out, pictures);
    // Ends with 2 and writes no page: a program that shows no proper window would fail check after
    // check, each after its own timeout.
    if (!cannot.empty()) {
        std::fprintf(stderr, "conform: %s\n", cannot.c_str());
        return 2;
    }
    points_pictures(program_path, out, pictures);

    std::vector<std::string> checks;
    for (const auto &check : list_checks())
        if (std::any_of(behaviours.begin(), behaviours.end(), [&](const Behaviour &b) { return b.claims(check); }))
            checks.push_back(check);
    std::printf("%zu checks on %d cores: ", checks.size(), cpus());
    // The line has no newline yet, so without this the count might appear only after the first
    // dots.
    std::fflush(stdout);
    const auto results = run_checks(checks, program_path, pictures_dir);

    int passed = 0, failed = 0;
    const auto lines = summarize(results);
    for (const auto &line : lines) {
        (line.passed ? passed : failed) += 1;
        std::printf("%s  %s%s%s\n", line.passed ? "PASS" : "FAIL", line.behaviour.c_str(), line.passed ? "" : ": ",
                    line.reason.c_str());
    }
    const std::string summary = std::to_string(passed) + " passed, " + std::to_string(failed) + " failed";
    const std::string page = out + "/index.html";
    write_page(page, program_path, lines, pictures, summary);
    std::printf("%s\nThe report: %s\n", summary.c_str(), page.c_str());
    // 1 means that the program was checked and some behaviour failed, which a script can tell from
    // 2, where it could not be checked.
    return failed == 0 ? 0 : 1;
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: conform PROGRAM OUTPUT-DIRECTORY\n");
        return 2;
    }
    // What is thrown on the way, as by list_checks, is a failure to check, so it ends in 2 and not
    // in the 1 of a failed behaviour.
    try {
        return conform(argv[1], argv[2]);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "conform: %s\n", e.what());
        return 2;
    }
}
