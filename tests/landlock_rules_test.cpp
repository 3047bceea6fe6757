// The rules that the sandboxes hand their reaper pass whole: every kind of
// path, in order, with the spaces and accents that a student's folder has.

#include "landlock.hpp"

#include <gtest/gtest.h>

using harness::LandlockRules;

TEST(LandlockRules, PassToTheReaperWhole)
{
    LandlockRules rules;
    rules.read = {"/usr", "/home/aluno/meu exercício/main.cpp"};
    rules.list = {"/home/aluno/meu exercício"};
    rules.write = {"/tmp/box", "/dev/null"};
    const LandlockRules back = harness::decoded(harness::encoded(rules));
    EXPECT_EQ(back.read, rules.read);
    EXPECT_EQ(back.list, rules.list);
    EXPECT_EQ(back.write, rules.write);
    const LandlockRules none = harness::decoded(harness::encoded({}));
    EXPECT_TRUE(none.read.empty() && none.list.empty() && none.write.empty());
    // A last path without its NUL still counts; a kind with no path does not.
    const LandlockRules cut = harness::decoded(std::string("r/usr\0w", 7) + "/tmp");
    EXPECT_EQ(cut.read, std::vector<std::string>{"/usr"});
    EXPECT_EQ(cut.write, std::vector<std::string>{"/tmp"});
    EXPECT_TRUE(harness::decoded(std::string("w\0r\0", 4)).write.empty());
}
