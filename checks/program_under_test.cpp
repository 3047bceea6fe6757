#include "program_under_test.hpp"

#include "gl_trace.hpp"

#include "png_file.hpp"
#include "proc.hpp"
#include "reference.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <thread>
#include <utility>

#include <sys/stat.h>

using namespace harness;

void declare_check(Behaviour behaviour, DesktopKind desktop)
{
    checks::declare(behaviour, desktop);
}

// What a check handed on: its session's parts, with its running program,
// or its desktop alone; the desktop and how the run was started.
static std::optional<Session::Parts> handed_on;
static DesktopKind handed_on_desktop = DesktopKind::Bare;
static Launch handed_on_launch;
// How the run that the next check was handed was started: from its
// session's parts, made before its members, to the check itself.
static std::optional<Launch> launch_handed_on;

// Whether this process runs several checks, one after another, each with a
// verdict record of its own.
static bool runs_several_checks()
{
    const char *folder = std::getenv(variable::verdicts);
    return folder != nullptr && *folder != '\0';
}

// A desktop handed on is as new once its server has reset, which takes
// milliseconds; one that does not reset within this is left.
constexpr auto reset_timeout = std::chrono::seconds(5);

// The parts of a check's session: those handed on, where they are of its
// desktop; else fresh ones.
static Session::Parts parts_for(DesktopKind kind)
{
    launch_handed_on.reset();
    std::optional<Session::Parts> given = std::exchange(handed_on, std::nullopt);
    if (given && handed_on_desktop == kind) {
        if (given->program) {
            launch_handed_on = handed_on_launch;
            return std::move(*given);
        }
        if (auto reset = Session::after_reset(std::move(given->desktop), reset_timeout))
            return std::move(*reset);
    }
    given.reset();
    return Session::fresh(kind, runs_several_checks());
}

// Declared before its desktop starts: a check whose X server or manager
// never comes still counts under its own behaviour, and as the checker's
// trouble, never the program's. A desktop that fails to start (openbox,
// weston or its Xwayland) is started again, a few times, after a longer
// pause each time.
static Session::Parts declared(Behaviour behaviour, DesktopKind kind)
{
    declare_check(behaviour, kind);
    constexpr int most_starts = 3;
    auto pause = std::chrono::milliseconds(500);
    for (int start = 1;; ++start) {
        try {
            return parts_for(kind);
        } catch (const std::exception &e) {
            if (start == most_starts) {
                checks::checker_error(
                    format(_("the %s desktop did not start, %d times: %s"), name_of(kind), start, e.what()));
                throw;
            }
        }
        std::this_thread::sleep_for(pause);
        pause *= 2;
    }
}

void ProgramTest::end_run()
{
    if (!program)
        return;
    program.reset();
    window = 0;
    harness::wait_until([&] { return x.client_windows().empty(); }, window_timeout);
}

ProgramTest::ProgramTest(Behaviour behaviour, DesktopKind kind)
    : Session(declared(behaviour, kind)), kind_(kind), handed_on_(std::exchange(launch_handed_on, std::nullopt))
{
}

void end_handed_on_run()
{
    handed_on.reset();
}

// Where no cgroup bounds a sandbox's tasks, its forks count against the
// user's bound, which every run of the class shares: a program that has
// forked is not handed on, so that its tasks are held no longer than one
// check's, as where each check had a process of its own.
constexpr size_t most_processes_handed_on = 16;

static bool few_enough_processes(pid_t pid)
{
    static const bool bounded = sandbox_bounds_tasks_and_memory();
    return bounded || process_tree(pid).size() <= most_processes_handed_on;
}

void ProgramTest::hand_on()
{
    if (!runs_several_checks() || HasFailure() || IsSkipped())
        return;
    if (started_ && started_->wrapper.empty() && program && program->running() && window != 0 &&
        few_enough_processes(program->pid())) {
        try {
            const auto g = x.geometry(window);
            if (g && g->viewable && g->width == reference::width() && g->height == reference::height()) {
                handed_on_desktop = kind_;
                handed_on_launch = *started_;
                handed_on = release();
                return;
            }
        } catch (const ConnectionLost &) {
            return; // the next check finds that for itself
        }
    }
    // Else the desktop alone, once its server has reset: nothing that this
    // run left there is left for the next.
    if (auto desktop = release_desktop()) {
        handed_on_desktop = kind_;
        handed_on = Session::Parts{};
        handed_on->desktop = std::move(desktop);
    }
}

std::string desktop_test_name(const ::testing::TestParamInfo<DesktopKind> &info)
{
    return name_of(info.param);
}

::testing::AssertionResult ProgramTest::start_and_wait_for_window(const Launch &launch, Clock::duration timeout)
{
    start(launch);
    if (taken_over_)
        return ::testing::AssertionSuccess();
    if (!find_window(timeout)) {
        const auto status = program->poll();
        return ::testing::AssertionFailure()
               << (status ? format(_("no window appeared: the program ended (%s); it printed: %s"),
                                   status->describe().c_str(), program->output().c_str())
                          : format(_("no window appeared; it printed: %s"), program->output().c_str()));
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

std::string ProgramTest::save_picture(const Image &image, const std::string &role)
{
    const auto *test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    std::replace_if(
        name.begin(), name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '.'; },
        '_');
    const std::string dir = picture_dir();
    mkdir(dir.c_str(), 0755);
    const std::string path = dir + "/" + name + (++pictures_ > 1 ? "-" + std::to_string(pictures_) : "") +
                             (role.empty() ? "" : "-" + role) + ".png";
    std::string error;
    if (!write_png(image, path, error))
        return no_picture_mark + error + "]";
    checks::add_picture(path);
    return picture_mark + path + "]";
}

::testing::AssertionResult ProgramTest::still_running()
{
    if (const auto status = program->poll())
        return ::testing::AssertionFailure() << format(_("the program ended (%s)"), status->describe().c_str());
    return ::testing::AssertionSuccess();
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

::testing::AssertionResult ProgramTest::tracer_present()
{
    const std::string missing = tracer_missing();
    if (missing.empty())
        return ::testing::AssertionSuccess();
    checks::checker_error(missing);
    return ::testing::AssertionFailure() << missing;
}

void ProgramTest::tell_left_out(const std::vector<std::string> &left_out)
{
    if (left_out.empty())
        return;
    std::string all;
    for (const auto &one : left_out)
        all += (all.empty() ? "" : "; ") + one;
    EXERCISE_GAP(format(_("the rest passed, but the reference did not do the same in two runs: %s"), all.c_str()));
}
