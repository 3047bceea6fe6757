#include "program_under_test.hpp"

#include "png_file.hpp"
#include "printable.hpp"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

using namespace harness;

std::string program_path()
{
    const char *other = std::getenv(variable::under_test);
    return other != nullptr && *other != '\0' ? other : EXERCICIO1_BINARY;
}

bool checking_our_own_build()
{
    char ours[PATH_MAX], under_test[PATH_MAX];
    return realpath(EXERCICIO1_BINARY, ours) != nullptr && realpath(program_path().c_str(), under_test) != nullptr &&
           std::string(ours) == under_test;
}

void declare_check(Behaviour behaviour, DesktopKind desktop)
{
    checks::declare(behaviour, desktop);
}

ProgramTest::ProgramTest(Behaviour behaviour, DesktopKind kind) : Session(kind)
{
    declare_check(behaviour, kind);
}

// A Windows build of the program (make windows) runs under Wine.
static bool windows_program()
{
    const std::string path = program_path();
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".exe") == 0;
}

std::string desktop_test_name(const ::testing::TestParamInfo<DesktopKind> &info)
{
    return name_of(info.param);
}

std::string toolkit_message(const std::string &text)
{
    return "freeglut (" + program_path() + "): " + text + "\n";
}

std::map<std::string, std::optional<std::string>> program_environment()
{
#ifdef EXERCICIO1_SANITIZED
    // ASan wants its runtime first among the loaded libraries; a preload
    // comes before it, so that check is turned off.
    return {{"ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=1"},
            {"LSAN_OPTIONS", "suppressions=" LSAN_SUPPRESSIONS ":print_suppressions=0"},
            {"UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1"},
            {"LD_PRELOAD", MESA_SWRAST_DRI}};
#else
    return {};
#endif
}

static bool sandboxed()
{
    const char *sandbox = std::getenv(variable::sandbox);
    return sandbox != nullptr && *sandbox != '\0' && std::string(sandbox) != "0";
}

void contain(Spawn &spawn)
{
    if (!sandboxed())
        return;
    SandboxSpec spec;
    spec.read_only.push_back(program_path());
    if (const auto preload = spawn.env.find("LD_PRELOAD"); preload != spawn.env.end() && preload->second) {
        std::istringstream libraries(*preload->second);
        for (std::string library; std::getline(libraries, library, ':');)
            if (library.rfind("/usr/", 0) != 0)
                spec.read_only.push_back(library);
    }
    if (std::find(spawn.argv.begin(), spawn.argv.end(), VALGRIND) != spawn.argv.end())
        spec.read_only.emplace_back(VALGRIND_SUPPRESSIONS);
    spawn.enclosure = contained(spec);
}

void note_sandbox_failure(const ChildProcess &process)
{
    if (const auto &failure = process.enclosure_failure()) {
        checks::checker_error(*failure);
        EXPECT_HOLDS(false) << format(_("the sandbox could not be made, so the program never ran: %s"),
                                      failure->c_str());
    }
}

void ProgramTest::TearDown()
{
    if (program)
        note_sandbox_failure(*program);
    if ((HasFailure() || IsSkipped()) && harness::held_back_by_the_machine())
        checks::held_back();
#ifdef WINESERVER
    // Wine keeps a server, and a desktop process bound to this X display,
    // for whatever program of its prefix comes next; they end with the test.
    if (windows_program()) {
        program.reset();
        Spawn spawn;
        spawn.argv = {WINESERVER, "-k"};
        ChildProcess(spawn).wait_for_exit(std::chrono::seconds(10));
        spawn.argv = {WINESERVER, "-w"};
        ChildProcess(spawn).wait_for_exit(std::chrono::seconds(10));
    }
#endif
}

ChildProcess &ProgramTest::start(const Launch &launch)
{
    if (program)
        note_sandbox_failure(*program);
    Spawn spawn;
    spawn.argv = launch.wrapper;
    spawn.tool_report = launch.tool_report;
    if (windows_program()) {
#ifndef WINE
        throw std::runtime_error("a Windows program needs Wine: sudo apt-get install wine wine64");
#else
        spawn.argv.emplace_back(WINE);
#endif
    }
    spawn.argv.push_back(program_path());
    spawn.argv.insert(spawn.argv.end(), launch.args.begin(), launch.args.end());
    spawn.env = program_environment();
    std::string preload = spawn.env.count("LD_PRELOAD") != 0 ? spawn.env["LD_PRELOAD"].value_or("") : "";
    for (const auto &library : launch.preloads)
        preload += (preload.empty() ? "" : ":") + library;
    if (!preload.empty())
        spawn.env["LD_PRELOAD"] = preload;
    for (const auto &[name, value] : launch.env)
        spawn.env[name] = value;
    // Wine's own debug channels stay quiet. (Under Wine, freeglut's Windows
    // build also says "fgPlatformInitialize: CreateDC failed, Screen size
    // info may be incorrect", as Wine's CreateDC takes no X display name;
    // Windows itself gives no such line.)
    if (windows_program())
        spawn.env["WINEDEBUG"] = "-all";
    contain(spawn);
    // A program may print without end; what a check says of it stays small.
    spawn.output_limit = program_output_limit;
    return Session::launch(spawn);
}

::testing::AssertionResult ProgramTest::start_and_wait_for_window(const Launch &launch, Clock::duration timeout)
{
    start(launch);
    if (!find_window(timeout)) {
        const auto status = program->poll();
        return ::testing::AssertionFailure()
               << (status ? format(_("no window appeared: the program ended (%s); it printed: %s"),
                                   status->describe().c_str(), program->output().c_str())
                          : format(_("no window appeared; it printed: %s"), program->output().c_str()));
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ProgramTest::wait_until_handled(Clock::duration timeout, bool rest_required)
{
    // make conform's first look waited for rest already, in vain: no check
    // waits as long again.
    if (const char *why = std::getenv(variable::never_rests); rest_required && why != nullptr && *why != '\0')
        return ::testing::AssertionFailure() << why;
    RestWatch watch = rest_watch();
    const auto since = Clock::now();
    constexpr auto look_apart = std::chrono::milliseconds(250);
    auto looked_at = since;
    const double cpu_before = program->cpu_seconds();
    x.geometry(window); // a round trip: what was sent before has reached the server
    const bool handled = wait_until(
        [&] {
            if (!program->running())
                return true;
            // Asked only at a rest: a request of ours between two looks
            // would wake the server, and it would never be seen at rest.
            if (watch.rests()) {
                const auto g = x.geometry(window);
                return g && g->viewable;
            }
            // A look at the window, a request too, a quarter second apart:
            // between two, the looks for rest see the server undisturbed.
            if (rest_required || Clock::now() - since < busy_grace || Clock::now() - looked_at < look_apart)
                return false;
            looked_at = Clock::now();
            const auto image = x.capture(window);
            return image && !stayed_white(*image);
        },
        timeout);
    if (auto running = still_running(); !running)
        return running;
    if (!handled) {
        const double busy = std::chrono::duration<double>(Clock::now() - since).count();
        return ::testing::AssertionFailure() << format(
                   _("the program never waits for events: still busy after %s s, with no input, having used %s s of "
                     "CPU, as an idle function (glutIdleFunc) that asks for a redisplay keeps it; the exercise's "
                     "program registers none, and rests in glutMainLoop between events"),
                   decimal(busy, 0).c_str(), decimal(program->cpu_seconds() - cpu_before, 1).c_str());
    }
    return ::testing::AssertionSuccess();
}

// Where pictures of failed checks go: the build's test output folder, or
// EXERCICIO1_PICTURES.
static std::string picture_dir()
{
    const char *dir = std::getenv(variable::pictures);
    return dir != nullptr && *dir != '\0' ? dir : TEST_OUTPUT_DIR;
}

std::string ProgramTest::save_picture(const Image &image)
{
    const auto *test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    std::replace_if(
        name.begin(), name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '.'; },
        '_');
    const std::string dir = picture_dir();
    mkdir(dir.c_str(), 0755);
    const std::string path = dir + "/" + name + (++pictures_ > 1 ? "-" + std::to_string(pictures_) : "") + ".png";
    std::string error;
    if (!write_png(image, path, error))
        return no_picture_mark + error + "]";
    checks::add_picture(path);
    return picture_mark + path + "]";
}

::testing::AssertionResult printed_on_stderr(const std::string &printed, const std::string &expected)
{
    if (printed == expected)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << format(_("the program printed %s on stderr, where %s belongs"),
                                                   quoted(printed).c_str(), quoted(expected).c_str());
}

::testing::AssertionResult ProgramTest::still_running()
{
    if (const auto status = program->poll())
        return ::testing::AssertionFailure() << format(_("the program ended (%s)"), status->describe().c_str());
    return ::testing::AssertionSuccess();
}

// "the window is W x H, not EW x EH".
static std::string window_size(int width, int height, int expected_width, int expected_height)
{
    return format(_("the window is %d x %d, not %d x %d"), width, height, expected_width, expected_height);
}

// What a person would say of the window, for a failure message: what it
// looks like first, then the numbers.
static std::string seen(const Image &image, Rgb expected)
{
    if (expected == black && stayed_white(image))
        return _("the window stayed white: nothing reached the screen, as when a single-buffered frame is never "
                 "flushed (glFlush)");
    const auto others = image.pixels_not(expected);
    // TRANSLATORS: a colour, then what is seen instead, e.g. "3 white dots at (1, 2), ...".
    return format(_("the window is not %s all over: %s (%zu of its %d x %d pixels)"), colour_name(expected).c_str(),
                  describe(spots(image, expected)).c_str(), others.size(), image.width, image.height);
}

// What a person would say of lit pixels where `expected` single points belong.
static std::string seen_points(const Image &image, const std::vector<Pixel> &expected)
{
    const auto found = spots(image, black);
    const auto lit = image.pixels_not(black);
    const bool squares = !found.empty() && std::all_of(found.begin(), found.end(), [&](const Spot &s) {
        return s.width == found.front().width && s.height == found.front().height && s.width > 1;
    });
    if (squares && found.size() == expected.size())
        return format(_("%zu pixels are lit where %zu single points belong: the points are %d x %d (%s)"), lit.size(),
                      expected.size(), found.front().width, found.front().height, describe(found).c_str());
    if (lit.empty())
        return format(ngettext("nothing is lit where %zu point belongs", "nothing is lit where %zu points belong",
                               expected.size()),
                      expected.size());
    return format(_("lit: %s; expected %s"), describe(lit).c_str(), describe(expected).c_str());
}

::testing::AssertionResult ProgramTest::one_window()
{
    // Once it has handled its events, every window it makes is there.
    (void)wait_until_handled();
    const auto shown = x.client_windows();
    if (shown.size() == 1 && shown.front() == window)
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure()
                   << format(_("the program shows %zu windows, where the exercise has one"), shown.size());
    for (const auto w : shown) {
        const auto title = x.text_property(w, "WM_NAME");
        const auto g = x.geometry(w);
        failure << "; " << (title ? "\"" + *title + "\"" : std::string(_("one with no title")));
        if (g)
            failure << format(_(" of %d x %d"), g->width, g->height);
    }
    return failure;
}

::testing::AssertionResult ProgramTest::window_is(int width, int height)
{
    const auto g = x.geometry(window);
    if (!g)
        return ::testing::AssertionFailure() << _("the window went away");
    if (g->width != width || g->height != height)
        return ::testing::AssertionFailure() << window_size(g->width, g->height, width, height);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ProgramTest::wait_until_all(Rgb colour, Clock::duration timeout)
{
    const auto image = look([&](const Image &i) { return i.all(colour); }, timeout);
    if (!image)
        return ::testing::AssertionFailure() << _("the window could not be read: it is not shown");
    if (const auto one = one_window(); !one)
        return one;
    if (!image->all(colour))
        return ::testing::AssertionFailure() << seen(*image, colour) << " " << save_picture(*image);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ProgramTest::wait_until_lit(int width, int height, std::vector<Pixel> lit,
                                                       Clock::duration timeout)
{
    std::sort(lit.begin(), lit.end());
    const auto matches = [&](const Image &image) {
        return image.width == width && image.height == height && image.pixels_not(black) == lit;
    };
    const auto image = look(matches, timeout);
    if (!image)
        return ::testing::AssertionFailure() << _("the window could not be read: it is not shown");
    if (const auto one = one_window(); !one)
        return one;
    if (matches(*image))
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    if (image->width != width || image->height != height)
        failure << window_size(image->width, image->height, width, height);
    else if (stayed_white(*image))
        failure << seen(*image, black);
    else
        failure << seen_points(*image, lit);
    return failure << " " << save_picture(*image);
}

::testing::AssertionResult ProgramTest::closes_with_status_zero(Clock::duration timeout)
{
    const auto status = close_and_wait(timeout);
    if (!status)
        return ::testing::AssertionFailure() << _("still running after the window was closed");
    if (!status->exited_with(0))
        return ::testing::AssertionFailure()
               << format(_("closing the window ended the program with %s, not exit status 0; it printed:\n%s"),
                         status->describe().c_str(), program->output().c_str());
    return ::testing::AssertionSuccess();
}
