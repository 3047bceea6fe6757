// Checks that fail in each way a check can, run by the verdict tests one at
// a time: what each writes in its verdict record is what make conform reads.

#include "verdict.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

using harness::Behaviour;
using harness::DesktopKind;

namespace {

// The constructor runs before each test body, so every check built on this has declared its
// behaviour and desktop before it can fail.
class Fixture : public ::testing::Test {
protected:
    Fixture() { checks::declare(Behaviour::Image, DesktopKind::Openbox); }
};

::testing::AssertionResult saw(bool right)
{
    if (right)
        return ::testing::AssertionSuccess();
    // Two lines and a picture tag, so that a reader of the record has to tell the reason from the
    // rest.
    return ::testing::AssertionFailure() << "the window stayed white\nall of it [picture: /nowhere/1.png]";
}

} // namespace

TEST_F(Fixture, Holds)
{
    EXPECT_HOLDS(saw(true)) << "never said";
}

TEST_F(Fixture, OwnMessage)
{
    checks::add_picture("/nowhere/1.png");
    checks::add_picture("/nowhere/saved-on-the-way.png");
    EXPECT_HOLDS(saw(false)) << "streamed words that its own message outranks";
    // Reached because the EXPECT form lets the body go on after a failure.
    EXPECT_HOLDS(false) << "a second failure, whose reason is not the line's";
}

TEST_F(Fixture, Streamed)
{
    const int frames = 3;
    ASSERT_HOLDS(frames == 2) << "3 frames, where 2 belong\nthe trace follows";
    ADD_FAILURE() << "not reached: the failure above is fatal";
}

TEST_F(Fixture, Expression)
{
    const bool core_dumped = true;
    // Nothing is streamed and a bool carries no message, which leaves the expression's own text to
    // report.
    EXPECT_HOLDS(!core_dumped);
}

TEST_F(Fixture, Thrown)
{
    // GoogleTest catches this by default and turns it into a failure of the test.
    throw std::runtime_error("X connection to :7 broken (explicit kill or server shutdown)");
}

TEST_F(Fixture, OtherFailure)
{
    ADD_FAILURE() << "a failure of GoogleTest's own macros";
}

TEST_F(Fixture, NotChecked)
{
    // Comes before GTEST_SKIP, which returns from the body.
    checks::not_checked("needs a window (window): none came");
    GTEST_SKIP() << "needs a window (window): none came";
}

TEST_F(Fixture, CheckerError)
{
    checks::checker_error("bwrap: cannot make the namespaces");
    EXPECT_HOLDS(false) << "the sandbox could not be made";
}

// A plain TEST, so the constructor of Fixture never declares anything for it.
TEST(Undeclared, Fails)
{
    EXPECT_HOLDS(false) << "a check that declared nothing";
}

// The listener has to be appended before the tests run, and GoogleTest owns it from then on.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(checks::verdict_listener());
    return RUN_ALL_TESTS();
}
