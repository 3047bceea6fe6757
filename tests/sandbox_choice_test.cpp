// Which sandbox a run gets: a probe that fails once changes nothing; only a
// kernel that refuses user namespaces makes root take the fallback, and
// anyone else Landlock's; a demanded sandbox is that one or none.

#include "sandbox_choice.hpp"

#include <gtest/gtest.h>

using namespace harness;

namespace {

struct Case {
    const char *name;
    const char *demanded;
    int bubblewrap_failures; // before it works; bubblewrap_tries or more: never
    bool refused, root, fallback_works;
    std::optional<SandboxKind> kind;
    const char *why; // a part of it

    friend void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }
};

constexpr int never = 100;

const Case cases[] = {
    {"Works", "", 0, false, true, true, SandboxKind::Bubblewrap, ""},
    {"FailsOnceOnABusyMachine", "", 1, false, true, true, SandboxKind::Bubblewrap, ""},
    {"FailsTwice", "", 2, false, false, false, SandboxKind::Bubblewrap, ""},
    {"FailsWhereNamespacesAreAllowed", "", never, false, true, true, std::nullopt, "failed 3 times"},
    {"RefusedAsRoot", "", never, true, true, true, SandboxKind::Fallback, "refuses user namespaces"},
    {"RefusedAsAUser", "", never, true, false, true, SandboxKind::Landlock, "refuses user namespaces"},
    {"RefusedAsAUserWithoutLandlock", "", never, true, false, false, std::nullopt, "make conform SANDBOX=off"},
    {"RefusedAndNoFallback", "", never, true, true, false, std::nullopt, "Nor could the fallback"},
    {"BubblewrapDemandedWhereRefused", "bubblewrap", never, true, true, true, std::nullopt,
     "CONFORM_SANDBOX=bubblewrap: "},
    {"BubblewrapDemandedAndWorks", "bubblewrap", 1, false, false, false, SandboxKind::Bubblewrap, ""},
    {"FallbackDemandedAsRoot", "fallback", 0, false, true, true, SandboxKind::Fallback, "CONFORM_SANDBOX=fallback"},
    {"FallbackDemandedAsAUser", "fallback", 0, false, false, true, std::nullopt, "for root only"},
    {"LandlockDemandedAsAUser", "landlock", 0, false, false, true, SandboxKind::Landlock, "CONFORM_SANDBOX=landlock"},
    {"LandlockDemandedAsRoot", "landlock", 0, false, true, true, std::nullopt, "CONFORM_SANDBOX=fallback"},
    {"UnknownDemanded", "nsjail", 0, false, true, true, std::nullopt, "not \"nsjail\""},
};

class SandboxChoiceOf : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(SandboxChoiceOf, IsTheStrongestThatIsNotRefused)
{
    const Case &c = GetParam();
    int tries = 0;
    SandboxProbes probes;
    probes.bubblewrap_fails = [&]() -> std::optional<std::string> {
        if (tries++ < c.bubblewrap_failures)
            return std::string("no reason given");
        return std::nullopt;
    };
    probes.namespaces_refused = [&]() -> std::optional<std::string> {
        if (c.refused)
            return std::string("unshare(CLONE_NEWUSER) fails with EPERM: the kernel or a seccomp profile refuses "
                               "user namespaces");
        return std::nullopt;
    };
    probes.fallback_works = [&] { return c.fallback_works; };
    probes.root = c.root;
    const SandboxChoice chosen = choose_sandbox(c.demanded, probes);
    EXPECT_EQ(chosen.kind, c.kind) << chosen.why;
    EXPECT_NE(chosen.why.find(c.why), std::string::npos) << chosen.why;
    // A run that has a sandbox is not told how to do without one.
    if (chosen.kind) {
        EXPECT_EQ(chosen.why.find("SANDBOX=off"), std::string::npos) << chosen.why;
    }
    EXPECT_LE(tries, bubblewrap_tries);
}

INSTANTIATE_TEST_SUITE_P(Cases, SandboxChoiceOf, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// bubblewrap makes its sandbox on this machine, so nothing refuses it.
TEST(UserNamespaces, AreNotRefusedWhereBubblewrapWorks)
{
    EXPECT_EQ(user_namespaces_refused(), std::nullopt);
}
