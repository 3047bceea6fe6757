// Which sandbox a run gets, from what the probes found: a weaker one only
// where the stronger is definitely refused (the kernel refuses user
// namespaces), never because a probe failed once, and never another than
// the one a teacher demands.
#pragma once

#include "sandbox_probe.hpp"

#include <functional>
#include <optional>
#include <string>

namespace harness {

// How many times bubblewrap is tried before its failure counts.
inline constexpr int bubblewrap_tries = 3;

struct SandboxProbes {
    // What bubblewrap said when it could not run /usr/bin/true; nothing when it could.
    std::function<std::optional<std::string>()> bubblewrap_fails;
    // Why user namespaces are refused here for good; nothing when they are not.
    std::function<std::optional<std::string>()> namespaces_refused;
    // Whether the fallback runs /usr/bin/true: root's, or an ordinary
    // user's under Landlock alone.
    std::function<bool()> fallback_works;
    bool root = false;
};

struct SandboxChoice {
    std::optional<SandboxKind> kind;
    // Where none: why, with the fix. Where the fallback: why not bubblewrap.
    std::string why;
};

// `demanded` is CONFORM_SANDBOX's value: "" for the best that works here,
// or "bubblewrap", "fallback" (root's) or "landlock" (anyone else's).
SandboxChoice choose_sandbox(const std::string &demanded, const SandboxProbes &probes);

// Why user namespaces are refused here for good, as bubblewrap would meet
// it (as nobody, where this is root): unshare(CLONE_NEWUSER) fails with
// EPERM, or the uid map is refused, as AppArmor does; nothing otherwise.
std::optional<std::string> user_namespaces_refused();

} // namespace harness
