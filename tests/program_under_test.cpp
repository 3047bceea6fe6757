/*
 * Drives the program being checked for the tests: picks the binary and its environment, starts it
 * on the fixture's desktop, reads its window through an X client, and judges the image or the exit
 * status. start fills `program` and start_and_wait_for_window then fills `window`; the image and
 * closing methods use what these set, so they come after. A judgement that fails returns a message
 * instead of ending the test. Where it has an image, the message ends in a "[picture: PATH]" mark,
 * which conform finds in the test's output.
 */
#include "program_under_test.hpp"

#include "png_file.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include <sys/stat.h>

using namespace harness;

// An empty variable counts as unset and gives this build's own binary. conform sets it for each
// check it runs.
std::string program_path()
{
    const char *other = std::getenv("EXERCICIO1_UNDER_TEST");
    return other != nullptr && *other != '\0' ? other : EXERCICIO1_BINARY;
}

std::string desktop_test_name(const ::testing::TestParamInfo<DesktopKind> &info)
{
    return name_of(info.param);
}

// freeglut puts argv[0] in brackets before its messages, so this must be the same path that
// start() passes, and the final newline is part of the text.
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

ChildProcess &ProgramTest::start(const Launch &launch)
{
    Spawn spawn;
    // The wrapper's words come first, so a tool given there runs the program as its argument; with
    // no wrapper the program itself is argv[0].
    spawn.argv = launch.wrapper;
    spawn.argv.push_back(program_path());
    spawn.argv.insert(spawn.argv.end(), launch.args.begin(), launch.args.end());
    spawn.env = program_environment();
    // Later assignments win: the desktop's variables replace those of a sanitized build, and
    // launch.env, laid on last, can replace any of them, even LD_PRELOAD.
    for (const auto &[name, value] : desktop.client_env())
        spawn.env[name] = value;
    // Added to, not replaced, since a sanitized build already preloads a library: "a.so" and a
    // launch's "b.so" give "a.so:b.so". The count() keeps operator[] from adding an empty entry.
    std::string preload = spawn.env.count("LD_PRELOAD") != 0 ? spawn.env["LD_PRELOAD"].value_or("") : "";
    for (const auto &library : launch.preloads)
        preload += (preload.empty() ? "" : ":") + library;
    if (!preload.empty())
        spawn.env["LD_PRELOAD"] = preload;
    for (const auto &[name, value] : launch.env)
        spawn.env[name] = value;
    program = std::make_unique<ChildProcess>(spawn);
    return *program;
}

void ProgramTest::start_and_wait_for_window(const Launch &launch, Clock::duration timeout)
{
    start(launch);
    const auto found = x.wait_for_client_window(timeout);
    // A failed ASSERT returns from this method only. `window` is then not set, so a caller has to
    // look at HasFatalFailure() before using it.
    ASSERT_TRUE(found) << "no window appeared; the program printed: " << program->output();
    window = *found;
}

std::optional<Image> ProgramTest::wait_for_image(const std::function<bool(const Image &)> &condition,
                                                 Clock::duration timeout)
{
    return x.wait_for_image(window, condition, timeout);
}

// Where pictures of failed checks go: the build's test output folder, or
// EXERCICIO1_PICTURES.
static std::string picture_dir()
{
    const char *dir = std::getenv("EXERCICIO1_PICTURES");
    return dir != nullptr && *dir != '\0' ? dir : TEST_OUTPUT_DIR;
}

std::string ProgramTest::save_picture(const Image &image)
{
    const auto *test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    // A parameterized test has '/' in its name, which would read as a folder:
    // "Desktops/Window_.Shows/Openbox" becomes "Desktops_Window_.Shows_Openbox". A second picture
    // from the same fixture gets "-2", so it does not overwrite the first.
    std::replace_if(
        name.begin(), name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '.'; },
        '_');
    const std::string dir = picture_dir();
    // The result is not looked at, as the folder mostly exists already; if it could not be made,
    // write_png reports it.
    mkdir(dir.c_str(), 0755);
    const std::string path = dir + "/" + name + (++pictures_ > 1 ? "-" + std::to_string(pictures_) : "") + ".png";
    std::string error;
    if (!write_png(image, path, error))
        return "[no picture: " + error + "]";
    return "[picture: " + path + "]";
}

bool stayed_white(const Image &image)
{
    // White is the X server's root showing through where nothing was drawn;
    // the row and column off screen may read otherwise.
    const auto whites = static_cast<size_t>(std::count(image.rows.begin(), image.rows.end(), white));
    // More than half is white, and everything that is not black is white. Of 500x500 that takes
    // over 125000 white pixels, so a few white points on black do not count.
    return 2 * whites > image.rows.size() && image.pixels_not(black).size() == whites;
}

// What a person would say of the window, for a failure message.
static std::string seen(const Image &image, Rgb expected)
{
    // Must not be empty, as front() is taken below: callers come here only with an image that is
    // not all `expected`, or that stayed white.
    const auto others = image.pixels_not(expected);
    if (expected == black && stayed_white(image))
        return "the window stayed white: nothing reached the screen";
    const Pixel &p = others.front();
    const Rgb c = image.at(p.x, p.y);
    return describe(others) + " of the " + std::to_string(image.width) + "x" + std::to_string(image.height) +
           " window are not (" + std::to_string(expected.r) + ", " + std::to_string(expected.g) + ", " +
           std::to_string(expected.b) + "); (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") is (" +
           std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

::testing::AssertionResult ProgramTest::wait_until_all(Rgb colour, Clock::duration timeout)
{
    const auto image = wait_for_image([&](const Image &i) { return i.all(colour); }, timeout);
    if (!image)
        return ::testing::AssertionFailure() << "the window could not be read: it is not shown";
    // Tested again because an image also comes back when the time ran out before the condition
    // held.
    if (!image->all(colour))
        return ::testing::AssertionFailure()
               << seen(*image, colour) << " (after "
               << std::chrono::duration_cast<std::chrono::seconds>(timeout).count() << " s) " << save_picture(*image);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ProgramTest::wait_until_lit(int width, int height, std::vector<Pixel> lit)
{
    // The lists are compared element by element, so sorting lets a test name its pixels in any
    // order.
    std::sort(lit.begin(), lit.end());
    const auto matches = [&](const Image &image) {
        return image.width == width && image.height == height && image.pixels_not(black) == lit;
    };
    const auto image = wait_for_image(matches);
    if (!image)
        return ::testing::AssertionFailure() << "the window could not be read: it is not shown";
    if (matches(*image))
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    // Size is told first, since pixel positions mean little in a window of another size; then the
    // white window, whose list of lit pixels would be nearly all of it.
    if (image->width != width || image->height != height)
        failure << "the window is " << image->width << "x" << image->height << ", not " << width << "x" << height;
    else if (stayed_white(*image))
        failure << seen(*image, black);
    else
        failure << "lit: " << describe(image->pixels_not(black)) << "; expected " << describe(lit);
    return failure << " " << save_picture(*image);
}

// Empty when the program still runs at the timeout; it is not killed here.
std::optional<ExitStatus> ProgramTest::close_and_wait(Clock::duration timeout)
{
    x.request_close(window);
    return program->wait_for_exit(timeout);
}

::testing::AssertionResult ProgramTest::closes_with_status_zero(Clock::duration timeout)
{
    const auto status = close_and_wait(timeout);
    if (!status)
        return ::testing::AssertionFailure() << "still running after the window was closed";
    if (!status->exited_with(0))
        return ::testing::AssertionFailure() << status->describe() << "; the program printed:\n" << program->output();
    return ::testing::AssertionSuccess();
}
