// An exercise's own input, where its notes give one: its steps played one
// after another as a person would, and after each the window as the
// reference's was after the same step; and each key that ends it, in a run
// of its own, so that one that quits hides none of the others.

#include "input_run.hpp"
#include "program_under_test.hpp"
#include "reference.hpp"

#include <string>
#include <vector>

using namespace harness;

class InputSteps : public InputTest {};

TEST_F(InputSteps, EachAsTheReference)
{
    const auto input = reference::input();
    if (!input || input->steps.empty())
        return; // the checks' own input, which Input's checks play
    NEEDS_STILL_PICTURES();
    NEEDS(start_and_wait_for_window(), "a window (window)");
    point_into(x, window);
    NEEDS(wait_until_handled(), "a program that handles its events (load)");
    std::vector<std::string> left_out;
    const auto &steps = input->steps;
    for (size_t i = 0; i < steps.size(); ++i) {
        const std::string moment = "Step-" + std::to_string(i + 1);
        const std::string after =
            format(_("after step %zu of %zu (%s)"), i + 1, steps.size(), describe(steps[i]).c_str());
        play(x, window, steps[i]);
        ASSERT_HOLDS(!x.take_error()) << format(_("%s, the X server refused it"), after.c_str());
        const auto handled = wait_until_handled();
        ASSERT_HOLDS(program->running()) << format(_("%s, the program ended (%s)"), after.c_str(),
                                                   program->poll()->describe().c_str());
        ASSERT_HOLDS(handled) << after; // NOLINT(performance-unnecessary-copy-initialization): the macro keeps a copy
        if (!steps[i].compare)
            continue;
        if (const auto why = reference::left_out(moment)) {
            left_out.push_back(after + ": " + *why);
            continue;
        }
        // With no expose of ours: what a person sees once the program has
        // handled the step, a redisplay it asked for included.
        const auto as_reference = wait_until_as_reference(moment);
        ASSERT_HOLDS(as_reference ? as_reference
                                  : ::testing::AssertionFailure() << after << ", " << as_reference.message());
    }
    // The window is no longer as first shown: no later check takes it over.
    end_run();
    tell_left_out(left_out);
}

TEST_F(InputSteps, EachEndingKeyInARunOfItsOwn)
{
    const auto input = reference::input();
    if (!input)
        return;
    std::vector<std::string> left_out;
    for (const auto &key : input->ending_keys) {
        const std::string name = "ends-" + key;
        if (const auto why = reference::left_out(name)) {
            left_out.push_back(format(_("on %s: %s"), key.c_str(), why->c_str()));
            continue;
        }
        const int expected = std::stoi(reference::text(name).value_or("0"));
        end_run();
        NEEDS(start_and_wait_for_window(), "a window (window)");
        point_into(x, window);
        NEEDS(wait_until_handled(), "a program that handles its events (load)");
        x.press_key(key.c_str());
        const auto status = program->wait_for_exit(exit_timeout);
        ASSERT_HOLDS(status) << format(_("the reference ends on %s; yours goes on"), key.c_str());
        EXPECT_HOLDS(status->exited_with(expected)) << format(_("on %s, the reference ends with status %d; yours %s"),
                                                              key.c_str(), expected, status->describe().c_str());
    }
    tell_left_out(left_out);
}
