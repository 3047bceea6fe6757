// Whether a sandbox can be made here: one is made, for /usr/bin/true.
#include "sandbox_probe.hpp"

#include "contract.hpp"
#include "sandbox_fallback.hpp"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include <unistd.h>

#ifndef HARNESS_BWRAP
#define HARNESS_BWRAP "/usr/bin/bwrap"
#endif

namespace harness {

// These strings are also the values sandbox_kind() accepts from its environment variable, so a
// change here changes what a caller may set there.
const char *name_of(SandboxKind kind)
{
    return kind == SandboxKind::Fallback ? "fallback" : "bubblewrap";
}

// Whether a sandbox of that kind runs /usr/bin/true; if not, what it said.
static std::optional<std::string> fails_here(const std::function<std::unique_ptr<Enclosure>()> &enclosure)
{
    Spawn spawn;
    spawn.argv = {"/usr/bin/true"};
    spawn.enclosure = enclosure;
    ChildProcess probe(spawn);
    // Only an exit with status 0 inside ten seconds counts as working. A timeout leaves `status`
    // empty and fails like a bad exit, with whatever stderr held by then.
    const auto status = probe.wait_for_exit(std::chrono::seconds(10));
    if (status && status->exited_with(0))
        return std::nullopt;
    std::string said = probe.stderr_text();
    // The text ends up inside brackets in the middle of a sentence, so its trailing newlines go.
    while (!said.empty() && said.back() == '\n')
        said.pop_back();
    return said.empty() ? std::string("no reason given") : said;
}

std::string bubblewrap_unavailable()
{
    // Worked out on the first call and kept for the life of the process, so the probe runs once
    // and a later change to the system goes unnoticed. An empty string means that bubblewrap
    // works.
    static const std::string why = [] {
        if (access(HARNESS_BWRAP, X_OK) != 0)
            return std::string("bubblewrap is not installed: sudo apt-get install bubblewrap");
        const auto failed = fails_here([] { return std::make_unique<Sandbox>(SandboxSpec{}); });
        if (!failed)
            return std::string();
        const std::string &said = *failed;
        std::string why = "bubblewrap cannot make its sandbox here (" + said + ")";
        // The advice on namespaces only where they are what failed.
        static const char *const namespace_trouble[] = {"namespace", "uid map", "setting up uid", "unshare",
                                                        "Operation not permitted"};
        // A plain, case-sensitive search: "setting up uid map: Permission denied" matches through
        // "uid map" and gets the advice.
        if (std::any_of(std::begin(namespace_trouble), std::end(namespace_trouble),
                        [&](const char *words) { return said.find(words) != std::string::npos; }))
            why += ". Where unprivileged user namespaces are restricted, as Ubuntu 24.04's AppArmor does, allow "
                   "them for bwrap (an AppArmor profile for /usr/bin/bwrap, as in the apparmor-profiles package), "
                   "or for the whole system with sudo sysctl kernel.apparmor_restrict_unprivileged_userns=0; "
                   "elsewhere, sudo sysctl kernel.unprivileged_userns_clone=1";
        return why + ". Or check unsandboxed, with your rights: make conform SANDBOX=off";
    }();
    return why;
}

std::optional<SandboxKind> sandbox_kind()
{
    // A kind named in the variable wins without being probed. Unset, or with any other value,
    // bubblewrap is tried first and the fallback only after it fails.
    static const std::optional<SandboxKind> kind = []() -> std::optional<SandboxKind> {
        const char *told = std::getenv(variable::sandbox);
        const std::string named = told != nullptr ? told : "";
        if (named == name_of(SandboxKind::Fallback))
            return SandboxKind::Fallback;
        if (named == name_of(SandboxKind::Bubblewrap) || named == "1")
            return SandboxKind::Bubblewrap;
        if (bubblewrap_unavailable().empty())
            return SandboxKind::Bubblewrap;
        // Root only: as anyone else, the program would run as the caller.
        if (geteuid() == 0 && !fails_here([] { return std::make_unique<FallbackSandbox>(SandboxSpec{}); }))
            return SandboxKind::Fallback;
        return std::nullopt;
    }();
    return kind;
}

std::string sandbox_unavailable()
{
    if (sandbox_kind())
        return {};
    // No kind means that the bubblewrap probe has failed already, so this is its stored reason and
    // never empty.
    std::string why = bubblewrap_unavailable();
    if (geteuid() == 0)
        why += ". Nor could the fallback sandbox, which root may use instead, run a program here";
    return why;
}

std::function<std::unique_ptr<Enclosure>()> contained(const SandboxSpec &spec)
{
    // The kind is settled here, not when the returned function runs. Each function holds its own
    // copy of `spec`, so it may outlive the caller's.
    if (sandbox_kind() == SandboxKind::Fallback)
        return [spec] { return std::make_unique<FallbackSandbox>(spec); };
    return [spec] { return std::make_unique<Sandbox>(spec); };
}

} // namespace harness
