#include "program_under_test.hpp"

#include <algorithm>
#include <cstdlib>

using namespace harness;

std::string program_path()
{
    const char *other = std::getenv("EXERCICIO1_UNDER_TEST");
    return other != nullptr && *other != '\0' ? other : EXERCICIO1_BINARY;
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

ChildProcess &ProgramTest::start(const Launch &launch)
{
    Spawn spawn;
    spawn.argv = launch.wrapper;
    spawn.argv.push_back(program_path());
    spawn.argv.insert(spawn.argv.end(), launch.args.begin(), launch.args.end());
    spawn.env = program_environment();
    for (const auto &[name, value] : desktop.client_env())
        spawn.env[name] = value;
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
    ASSERT_TRUE(found) << "no window appeared; the program printed: " << program->output();
    window = *found;
}

std::optional<Image> ProgramTest::wait_for_image(const std::function<bool(const Image &)> &condition,
                                                 Clock::duration timeout)
{
    std::optional<Image> last;
    wait_until(
        [&] {
            if (auto image = x.capture(window))
                last = std::move(image);
            return last && condition(*last);
        },
        timeout);
    return last;
}

::testing::AssertionResult ProgramTest::wait_until_all(Rgb colour, Clock::duration timeout)
{
    const auto image = wait_for_image([&](const Image &i) { return i.all(colour); }, timeout);
    if (!image)
        return ::testing::AssertionFailure() << "the window could not be read";
    const auto others = image->pixels_not(colour);
    if (!others.empty())
        return ::testing::AssertionFailure()
               << "after " << std::chrono::duration_cast<std::chrono::seconds>(timeout).count() << " s, of the "
               << image->width << "x" << image->height << " window, " << describe(others) << " still differ from ("
               << int(colour.r) << ", " << int(colour.g) << ", " << int(colour.b) << ")";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ProgramTest::wait_until_lit(int width, int height, std::vector<Pixel> lit)
{
    std::sort(lit.begin(), lit.end());
    const auto matches = [&](const Image &image) {
        return image.width == width && image.height == height && image.pixels_not(black) == lit;
    };
    const auto image = wait_for_image(matches);
    if (!image)
        return ::testing::AssertionFailure() << "the window could not be read";
    if (!matches(*image))
        return ::testing::AssertionFailure() << "a " << image->width << "x" << image->height << " window with lit "
                                             << describe(image->pixels_not(black)) << "; expected " << width << "x"
                                             << height << " with " << describe(lit);
    return ::testing::AssertionSuccess();
}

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
