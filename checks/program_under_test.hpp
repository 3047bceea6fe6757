// The fixture every check builds on: a private desktop, an X client watching
// it, and the built program, unmodified, started on it.
//
// Each check declares the behaviour it judges (and the desktop it runs on):
// make conform reports it under that behaviour. A check fails only for its
// own behaviour. Where it needs something that another behaviour owns (a
// window, a frame on screen, the points where they belong) and the program
// does not give it that, it is not judged: NEEDS skips it and says what was
// missing.
#pragma once

#include "contract.hpp"
#include "deadline.hpp"
#include "desktop.hpp"
#include "failure_words.hpp"
#include "printable.hpp"
#include "reference.hpp"
#include "sandbox.hpp"
#include "sandbox_probe.hpp"
#include "session.hpp"
#include "translation.hpp"
#include "verdict.hpp"
#include "x_client.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using harness::exit_timeout;
using harness::frame_timeout;
using harness::settle_timeout;
using harness::window_timeout;
// How long a program that never rests must have gone on drawing before it is
// taken to have handled what was sent to it: the toolkit's loop reads all
// pending events between two frames, and a frame takes milliseconds.
inline constexpr auto busy_grace = std::chrono::seconds(1);

// Declares what a check judges, a behaviour and a desktop of the contract's
// tables, in its verdict record.
void declare_check(harness::Behaviour behaviour, harness::DesktopKind desktop = harness::DesktopKind::Bare);

// Whether the program under test is the build these checks came with. Ours
// must give every check what it needs, so there an unmet need fails.
bool checking_our_own_build();

// Stops a check unjudged when `result` (an AssertionResult) says that the
// program did not give it what `what` names, e.g. "a window (window)"; on
// our own build, fails instead. For SetUp and test bodies.
#define NEEDS(result, what)                                                                                            \
    do {                                                                                                               \
        const ::testing::AssertionResult needs_result_ = (result);                                                     \
        if (!needs_result_) {                                                                                          \
            ASSERT_HOLDS(!checking_our_own_build())                                                                    \
                << "needs " << (what) << ", which our own build must give: " << needs_result_.message();               \
            ::checks::needs(what);                                                                                     \
            NOT_CHECKED(harness::format(_("needs %s: %s"), gettext(what), needs_result_.message()));                   \
        }                                                                                                              \
    } while (false)
// Stops a check unjudged, for `reason`.
#define NOT_CHECKED(reason)                                                                                            \
    do {                                                                                                               \
        const std::string not_checked_ = (reason);                                                                     \
        ::checks::not_checked(not_checked_);                                                                           \
        GTEST_SKIP() << not_checked_;                                                                                  \
    } while (false)
// Stops a check unjudged for the exercise's sake, for `reason`: the
// reference gives no contract there, and the student loses nothing by it.
#define EXERCISE_GAP(reason)                                                                                           \
    do {                                                                                                               \
        const std::string exercise_gap_ = (reason);                                                                    \
        ::checks::exercise_gap(exercise_gap_);                                                                         \
        GTEST_SKIP() << exercise_gap_;                                                                                 \
    } while (false)
// Stops a check that compares pictures or frames unjudged where the
// reference moves though its clock stands still: what it shows at a moment
// is no contract. (One that moves with its clock runs on the driven clock,
// and is judged.)
#define NEEDS_STILL_PICTURES()                                                                                         \
    do {                                                                                                               \
        if (::reference::animated())                                                                                   \
            EXERCISE_GAP(_("the reference animates no matter the clock: it moved with its clock standing still (it "   \
                           "counts frames, say), so what it shows at a moment is no contract"));                       \
    } while (false)
// The built program; EXERCICIO1_UNDER_TEST may name another build of it, so
// that a deliberately broken copy can show which tests catch the fault.
std::string program_path();

// What the program's environment needs besides the display: in a sanitizer
// build, the sanitizers' settings.
std::map<std::string, std::optional<std::string>> program_environment();

// Puts the program's process in make conform's sandbox when
// EXERCICIO1_SANDBOX=1 says so, with what the spawn needs of files.
void contain(harness::Spawn &spawn);

// Where the sandbox around `process` could not be made, and so the program
// never ran: records that for make conform as the checker's own trouble, not
// the program's, and fails the check.
void note_sandbox_failure(const harness::ChildProcess &process);

using harness::quoted;

// The preload of the checks' driven clock (preload/driven_clock.cpp): every
// run has it where the reference's pictures move with its clock.
std::string driven_clock_preload();

struct Launch {
    std::vector<std::string> args;
    std::vector<std::string> preloads; // shared objects for LD_PRELOAD
    std::map<std::string, std::optional<std::string>> env;
    std::vector<std::string> wrapper = {}; // runs the program, e.g. valgrind
    int tool_report = -1;                  // the wrapper's report file: see Spawn

    bool operator==(const Launch &other) const
    {
        return args == other.args && preloads == other.preloads && env == other.env && wrapper == other.wrapper &&
               tool_report == other.tool_report;
    }
};

// A check's own Session: its desktop, its X client `x`, its `program` and
// the program's `window`.
//
// Where one process runs several checks (make conform does, for those that
// only watch a run), a check that passed hands its run on to the next
// check, on the same desktop: the program still running and its window
// still as first shown, 500 x 500 and mapped. The next one that starts the
// program in the same way takes it over in place of a start of its own.
// Else a bare desktop alone goes on, once its X server has reset, so that
// the next check on it starts no server of its own.
class ProgramTest : public ::testing::Test, protected harness::Session {
public:
    ProgramTest(const ProgramTest &) = delete;
    ProgramTest &operator=(const ProgramTest &) = delete;

protected:
    // Most checks run on a bare X server; the desktop tests pick theirs.
    explicit ProgramTest(harness::Behaviour behaviour, harness::DesktopKind kind = harness::DesktopKind::Bare);
    void TearDown() override;

    // Starts the program, or takes over the run that the check before
    // handed on if it was started so; does not wait for anything.
    harness::ChildProcess &start(const Launch &launch = {});
    // Ends the run, and waits for its window to go, so that the next start
    // is a run of its own.
    void end_run();
    // Whether apitrace is there to trace the program: where it is not, that
    // is the checker's trouble, said so in the check's record.
    static ::testing::AssertionResult tracer_present();
    // Starts the program and waits for its window, and says so if none comes.
    ::testing::AssertionResult start_and_wait_for_window(const Launch &launch = {},
                                                         std::chrono::steady_clock::duration timeout = window_timeout);

    // Waits until the window is shown and the program has handled every
    // event sent to it before the call, redisplays included: it waits for
    // input again. Needs no image, so it serves whatever the program draws.
    // A program that never rests (an idle function that redraws, say) has
    // handled them once it has gone on drawing frames for `busy_grace`;
    // with `rest_required`, only rest will do.
    ::testing::AssertionResult wait_until_handled(std::chrono::steady_clock::duration timeout = frame_timeout,
                                                  bool rest_required = false);

    // Reading the window until a condition holds is the session's look().
    // Whether the window found is the only one that the program shows: a
    // second one, or a decoy, is not judged in its place.
    ::testing::AssertionResult one_window();
    // Whether the program is still running; a failure says how it ended.
    ::testing::AssertionResult still_running();
    // Whether the window's client area is that size, for a check that needs it.
    ::testing::AssertionResult window_is(int width, int height);
    // Waits until every pixel of the window is `colour`.
    ::testing::AssertionResult wait_until_all(harness::Rgb colour,
                                              std::chrono::steady_clock::duration timeout = frame_timeout);
    // Waits until the window shows what the reference's showed at `moment`
    // (a name of its record): all black, for Exercise 1; all of one colour
    // where the reference showed only that; else its very picture.
    ::testing::AssertionResult wait_until_as_reference(const std::string &moment,
                                                       std::chrono::steady_clock::duration timeout = frame_timeout);
    // The same of what the picture covers, its colours apart: what the
    // geometry judges, where the image judges the colours.
    ::testing::AssertionResult
    wait_until_shaped_as_reference(const std::string &moment,
                                   std::chrono::steady_clock::duration timeout = frame_timeout);
    // Waits until no pixel of the window is `differing` from `expected`,
    // and says what it saw if that never happens: `words` of how many of
    // how many differ, with the pictures (and, `with_difference`, where).
    using Differing = size_t (*)(const harness::Image &, const harness::Image &);
    ::testing::AssertionResult wait_until_like(const harness::Image &expected, Differing differing,
                                               const std::function<std::string(size_t, size_t)> &words,
                                               bool with_difference, std::chrono::steady_clock::duration timeout);
    // Waits until the window has the given size and exactly `lit` (in any
    // order) differ from black, and says what it saw if that never happens.
    ::testing::AssertionResult wait_until_lit(int width, int height, std::vector<harness::Pixel> lit,
                                              std::chrono::steady_clock::duration timeout = frame_timeout);

    // Saves what a failed check saw, under the build's test output folder
    // with a name taken from the test; says where, for the failure message.
    // A `role` names what else it is, beside what the window showed: the
    // reference's picture ("reference"), or where the two differ
    // ("difference"); the page says so.
    std::string save_picture(const harness::Image &image, const std::string &role = "");

    // What the recorder left out of the contract, told once the rest has
    // passed: the check is then the exercise's gap, not the program's.
    static void tell_left_out(const std::vector<std::string> &left_out);

    // Closes the window as a window manager would (close_and_wait) and
    // waits for the exit; and the run must end with status 0; a failure says how it
    // ended and what the program printed.
    ::testing::AssertionResult closes_with_status_zero(std::chrono::steady_clock::duration timeout = exit_timeout);

private:
    // At the end of a check that passed, where the process runs several:
    // hands its run, or its desktop, on to the next check.
    void hand_on();

    int pictures_ = 0;
    harness::DesktopKind kind_;
    std::optional<Launch> handed_on_; // how the run that this check was handed was started
    std::optional<Launch> started_;   // how this check's run was started
    bool taken_over_ = false;         // the run is the one handed on
};

// Ends the run that the last check of the process handed on, if any.
void end_handed_on_run();

// The desktops that the core behaviours (window, image, geometry, ending) are
// checked on, as a test parameter: a bare X server, a stacking window manager,
// a Wayland compositor through Xwayland, and a display without shared memory
// as ssh -X forwards one.
// Every desktop of the contract's table.
constexpr std::array<harness::DesktopKind, harness::desktop_table.size()> desktops_of_the_table()
{
    std::array<harness::DesktopKind, harness::desktop_table.size()> kinds{};
    for (size_t i = 0; i < kinds.size(); ++i)
        kinds[i] = harness::desktop_table[i].id;
    return kinds;
}
inline constexpr auto every_desktop = desktops_of_the_table();

namespace harness {
inline void PrintTo(DesktopKind kind, std::ostream *os)
{
    *os << name_of(kind);
}
} // namespace harness

class DesktopTest : public ProgramTest, public ::testing::WithParamInterface<harness::DesktopKind> {
protected:
    explicit DesktopTest(harness::Behaviour behaviour) : ProgramTest(behaviour, GetParam()) {}
};

std::string desktop_test_name(const ::testing::TestParamInfo<harness::DesktopKind> &info);

// A table of cases, each on every desktop. A case has a `name`.
template <typename Case>
class CaseOnDesktopTest : public ProgramTest,
                          public ::testing::WithParamInterface<std::tuple<Case, harness::DesktopKind>> {
protected:
    explicit CaseOnDesktopTest(harness::Behaviour behaviour) : ProgramTest(behaviour, std::get<1>(this->GetParam())) {}
    static const Case &current_case() { return std::get<0>(CaseOnDesktopTest::GetParam()); }
};

template <typename Cases> auto on_every_desktop(const Cases &cases)
{
    return ::testing::Combine(::testing::ValuesIn(cases), ::testing::ValuesIn(every_desktop));
}

// "CASE_DESKTOP", as test names go.
template <typename Case>
std::string case_on_desktop_name(const ::testing::TestParamInfo<std::tuple<Case, harness::DesktopKind>> &info)
{
    return std::string(std::get<0>(info.param).name) + "_" + name_of(std::get<1>(info.param));
}
