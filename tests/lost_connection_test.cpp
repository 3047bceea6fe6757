// A check whose X connection is lost says why and goes on to its report,
// where Xlib would end the whole process.

#include "session.hpp"

#include <gtest/gtest.h>

using namespace harness;

static ::testing::AssertionResult says(const std::string &text, const std::string &part)
{
    if (text.find(part) != std::string::npos)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << text << "\" does not say \"" << part << "\"";
}

TEST(LostConnection, SaysTheServerEndedAndWhatTheProgramPrinted)
{
    Session session;
    Spawn spawn;
    spawn.argv = {"/bin/sh", "-c", "echo about to go; exec sleep 30"};
    spawn.capture_output = true;
    session.launch(spawn);
    ASSERT_TRUE(wait_until([&] { return !session.program->output().empty(); }, std::chrono::seconds(10)));
    session.desktop.kill_x_server();
    try {
        session.x.client_windows();
        FAIL() << "a request on a lost connection returned";
    } catch (const ConnectionLost &lost) {
        EXPECT_TRUE(says(lost.what(), "the desktop's X server ended, "));
        EXPECT_TRUE(says(lost.what(), " s after the program started"));
        EXPECT_TRUE(says(lost.what(), "the program printed \"about to go\\n\""));
    }
    EXPECT_TRUE(session.x.lost());
    // Later requests do nothing, and the process lives on to its report.
    EXPECT_NO_THROW(session.x.client_windows());
    EXPECT_NO_THROW(session.x.disconnect());
}
