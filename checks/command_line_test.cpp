// The command line goes whole to the toolkit: the options it knows change
// what they are meant to, anything else changes nothing, and an option whose
// value is missing ends the run with the toolkit's own message.

#include "program_under_test.hpp"
#include "reference.hpp"

#include <optional>

using namespace harness;

// WM_HINTS initial states, as in X11/Xutil.h.
constexpr int normal_state = 1;
constexpr int iconic_state = 3;

struct CommandLine {
    const char *name;
    std::vector<std::string> args;
    // Where the window is placed, when the command line says so.
    std::optional<std::pair<int, int>> position = std::nullopt;
    int initial_state = normal_state;

    friend void PrintTo(const CommandLine &c, std::ostream *os) { *os << c.name; }
};

static const CommandLine accepted[] = {
    {"NoArguments", {}},
    {"GeometryPlacesButDoesNotSize", {"-geometry", "300x200+10+20"}, std::make_pair(10, 20)},
    {"Iconic", {"-iconic"}, std::nullopt, iconic_state},
    {"Sync", {"-sync"}},
    {"Direct", {"-direct"}},
    // With -gldebug freeglut prints any GL error after each redisplay, so
    // silence here also says that the program makes no GL error.
    {"GlDebug", {"-gldebug"}},
    {"UnknownWord", {"foo"}},
    {"UnknownLongOption", {"--bar"}},
    {"UnknownOptionWithValue", {"-x", "y"}},
};

// What a command line must leave as it is: the window that the program opens
// without arguments, whatever that is. The size, the title and the image are
// the window's and the image's to judge.
struct Unchanged {
    Geometry geometry;
    std::optional<std::string> title;
    std::optional<int> initial_state;
    Image image;
    std::string printed;
};

static std::string state_name(std::optional<int> state)
{
    if (!state)
        return _("not set");
    if (*state == normal_state)
        return _("normal");
    if (*state == iconic_state)
        return _("iconic");
    return std::to_string(*state);
}

static bool same(const Image &a, const Image &b)
{
    return a.width == b.width && a.height == b.height && a.rows == b.rows;
}

class AcceptedCommandLine : public ProgramTest, public ::testing::WithParamInterface<CommandLine> {
protected:
    AcceptedCommandLine() : ProgramTest(Behaviour::CommandLine) {}

    // Opens the window and looks at it once it is drawn: the first showing,
    // then after a redisplay (for -gldebug to check a second frame). The
    // image is read until it is black or, given `like`, the same as that.
    ::testing::AssertionResult run_and_look(const std::vector<std::string> &args, Unchanged &seen,
                                            const Image *like = nullptr)
    {
        if (auto opened = start_and_wait_for_window({args, {}, {}}); !opened)
            return opened;
        if (auto handled = wait_until_handled(); !handled)
            return handled;
        const auto g = x.geometry(window);
        if (!g)
            return ::testing::AssertionFailure() << _("the window went away");
        seen.geometry = *g;
        seen.title = x.text_property(window, "WM_NAME");
        seen.initial_state = x.initial_state(window);
        x.paint(window, white);
        x.expose(window);
        const auto image = look(
            [&](const Image &i) { return like != nullptr ? same(i, *like) : reference::matches("Bare-Expose-1", i); });
        if (!image)
            return ::testing::AssertionFailure() << _("the window could not be read");
        seen.image = *image;
        return ::testing::AssertionSuccess();
    }
};

// The run without arguments that every command line is held to: once for
// all that one process checks, as make conform checks them one after
// another in one process.
struct WithoutArguments {
    ::testing::AssertionResult opened = ::testing::AssertionSuccess();
    ::testing::AssertionResult closed = ::testing::AssertionSuccess();
    Unchanged seen;
};

TEST_P(AcceptedCommandLine, OpensTheWindowItOpensWithoutArguments)
{
    NEEDS_STILL_PICTURES();
    const CommandLine &c = GetParam();
    static std::optional<WithoutArguments> reference;
    if (!reference) {
        WithoutArguments run;
        run.opened = run_and_look({}, run.seen);
        if (run.opened)
            run.closed = closes_with_status_zero();
        if (program)
            run.seen.printed = program->output();
        reference = run;
    }
    NEEDS(reference->opened, "the window that the program opens without arguments (window)");
    NEEDS(reference->closed, "a program that ends with status 0 when its window is closed (ending)");
    const Unchanged &without = reference->seen;

    Unchanged with;
    ASSERT_HOLDS(run_and_look(c.args, with, &without.image));
    EXPECT_HOLDS(std::make_pair(with.geometry.width, with.geometry.height) ==
                 std::make_pair(without.geometry.width, without.geometry.height))
        << _("the command line changed the window's size");
    if (c.position) {
        bool own = false;
        const auto placed = reference::placed_by_geometry(c.position->first, c.position->second, own);
        // Placed elsewhere: by a position of its own, the reference's or not.
        if (std::make_pair(with.geometry.x, with.geometry.y) != placed)
            checks::found(Fault::Position);
        EXPECT_HOLDS(std::make_pair(with.geometry.x, with.geometry.y) == placed)
            << format(own ? _("the window is at (%d, %d), not where the reference's own position puts it over "
                              "-geometry, (%d, %d)")
                          : _("the window is at (%d, %d), not where -geometry puts it, (%d, %d)"),
                      with.geometry.x, with.geometry.y, placed.first, placed.second);
    }
    EXPECT_HOLDS(with.title == without.title) << _("the command line changed the title");
    const auto expected_state = c.initial_state == iconic_state ? iconic_state : without.initial_state;
    EXPECT_HOLDS(with.initial_state == expected_state)
        << format(_("the window's initial state (WM_HINTS) is %s, not %s"), state_name(with.initial_state).c_str(),
                  state_name(expected_state).c_str());
    EXPECT_HOLDS(same(with.image, without.image))
        << format(_("the command line changed the image: %s where without it %s"),
                  describe(spots(with.image, black)).c_str(), describe(spots(without.image, black)).c_str())
        << " " << save_picture(with.image);
    EXPECT_HOLDS(closes_with_status_zero());
    // (Compared whole, not by GoogleTest's line diff, whose time grows with
    // the product of the two outputs' lengths.)
    const std::string printed = program->output();
    EXPECT_HOLDS(printed == without.printed)
        << format(_("the command line changed what the program prints: %zu bytes where without it %zu"), printed.size(),
                  without.printed.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, AcceptedCommandLine, ::testing::ValuesIn(accepted),
                         [](const auto &info) { return std::string(info.param.name); });

static std::vector<std::string> numbered_arguments(int count)
{
    std::vector<std::string> args;
    for (int i = 1; i <= count; ++i)
        args.push_back(std::to_string(i));
    return args;
}

// Command lines nobody should type. None may crash or hang the program,
// make it print, or change its window.
static const CommandLine hostile[] = {
    {"GeometryHuge", {"-geometry", "99999999999x99999999999+99999999999+99999999999"}},
    {"GeometryIntMax", {"-geometry", "2147483647x2147483647+2147483647+2147483647"}},
    {"GeometryIntMinOffsets", {"-geometry", "1x1-2147483648-2147483648"}},
    {"GeometryNegative", {"-geometry", "-100x-100-50-50"}},
    {"GeometryZero", {"-geometry", "0x0+0+0"}},
    {"GeometryLetters", {"-geometry", "abc"}},
    {"GeometryHalf", {"-geometry", "300x"}},
    {"GeometrySignOnly", {"-geometry", "+"}},
    {"GeometryEmpty", {"-geometry", ""}},
    // An empty name means the default display, as for XOpenDisplay.
    {"DisplayEmpty", {"-display", ""}},
    {"EmptyStrings", {"", "", ""}},
    {"FormatStrings", {"%n%s%n%s", "%x%x%x%x", "%99999999d"}},
    {"NotUtf8", {"\xff\xfe\x80", "-geometry", "\xc3\x28+\xff"}},
    {"HundredThousandBytes", {std::string(100000, 'a')}},
    {"TwentyThousandArguments", numbered_arguments(20000)},
};

INSTANTIATE_TEST_SUITE_P(Hostile, AcceptedCommandLine, ::testing::ValuesIn(hostile),
                         [](const auto &info) { return std::string(info.param.name); });

struct RefusedCommandLine {
    const char *name;
    std::vector<std::string> args;
    std::string message; // what freeglut says, after "freeglut (PROGRAM): "

    friend void PrintTo(const RefusedCommandLine &c, std::ostream *os) { *os << c.name; }
};

static const RefusedCommandLine refused[] = {
    {"DisplayWithoutName", {"-display"}, "-display parameter must be followed by display name"},
    {"GeometryWithoutValue", {"-geometry"}, "-geometry parameter must be followed by window geometry settings"},
    {"GeometryValueMissingAfterOthers",
     {"foo", "-geometry"},
     "-geometry parameter must be followed by window geometry settings"},
    // The name is printed as data, never used as a format.
    {"DisplayNotThere", {"-display", ":99999"}, "failed to open display ':99999'"},
    {"DisplayFormatString", {"-display", "%n%s%n%s"}, "failed to open display '%n%s%n%s'"},
};

class ToolkitRefusesCommandLine : public ProgramTest, public ::testing::WithParamInterface<RefusedCommandLine> {
protected:
    ToolkitRefusesCommandLine() : ProgramTest(Behaviour::CommandLine) {}
};

TEST_P(ToolkitRefusesCommandLine, EndsWithItsMessageAndAFailureStatus)
{
    const RefusedCommandLine &c = GetParam();
    start({c.args, {}, {}});
    const auto status = program->wait_for_exit(exit_timeout);
    ASSERT_HOLDS(status) << _("still running");
    EXPECT_HOLDS(!status->signaled) << status->describe();
    EXPECT_HOLDS(status->code != 0) << _("the run ended with exit status 0, where the toolkit's refusal ends it with a "
                                         "failure status");
    EXPECT_HOLDS(printed_on_stderr(program->stderr_text(), toolkit_message(c.message)));
    EXPECT_HOLDS(program->stdout_text().empty())
        << format(_("the program printed %s on stdout"), quoted(program->stdout_text()).c_str());
    EXPECT_HOLDS(x.client_windows().empty())
        << _("the program showed a window, where the toolkit refuses the command line before any");
}

INSTANTIATE_TEST_SUITE_P(Cases, ToolkitRefusesCommandLine, ::testing::ValuesIn(refused),
                         [](const auto &info) { return std::string(info.param.name); });
