// Whether a sandbox can be made here: one is made, for /usr/bin/true, and
// which is taken (sandbox_choice).
#include "sandbox_probe.hpp"

#include "contract.hpp"
#include "landlock.hpp"
#include "sandbox_choice.hpp"
#include "sandbox_fallback.hpp"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include <unistd.h>

#ifndef HARNESS_BWRAP
#define HARNESS_BWRAP "/usr/bin/bwrap"
#endif

namespace harness {

const char *name_of(SandboxKind kind)
{
    switch (kind) {
    case SandboxKind::Fallback:
        return "fallback";
    case SandboxKind::Landlock:
        return "landlock";
    case SandboxKind::Bubblewrap:
        break;
    }
    return "bubblewrap";
}

// Whether a sandbox of that kind runs /usr/bin/true; if not, what it said.
static std::optional<std::string> fails_here(const std::function<std::unique_ptr<Enclosure>()> &enclosure)
{
    Spawn spawn;
    spawn.argv = {"/usr/bin/true"};
    spawn.enclosure = enclosure;
    ChildProcess probe(spawn);
    const auto status = probe.wait_for_exit(std::chrono::seconds(10));
    if (status && status->exited_with(0))
        return std::nullopt;
    std::string said = probe.stderr_text();
    while (!said.empty() && said.back() == '\n')
        said.pop_back();
    return said.empty() ? std::string("no reason given") : said;
}

// Tried once a process, as the first run needs it.
static const SandboxChoice &choice()
{
    static const SandboxChoice chosen = [] {
        SandboxProbes probes;
        probes.bubblewrap_fails = []() -> std::optional<std::string> {
            if (access(HARNESS_BWRAP, X_OK) != 0)
                return std::string("bubblewrap is not installed: sudo apt-get install bubblewrap");
            return fails_here([] { return std::make_unique<Sandbox>(SandboxSpec{}); });
        };
        probes.namespaces_refused = user_namespaces_refused;
        // As root the fallback; as anyone else Landlock's, where the kernel
        // has it.
        probes.fallback_works = [] {
            return (geteuid() == 0 || landlock_abi() > 0) &&
                   !fails_here([] { return std::make_unique<FallbackSandbox>(SandboxSpec{}); });
        };
        probes.root = geteuid() == 0;
        const char *demanded = std::getenv(variable::demanded_sandbox);
        return choose_sandbox(demanded != nullptr ? demanded : "", probes);
    }();
    return chosen;
}

std::string bubblewrap_unavailable()
{
    return choice().kind == SandboxKind::Bubblewrap ? std::string() : choice().why;
}

std::optional<SandboxKind> sandbox_kind()
{
    // What make conform chose, as it tells its checks.
    const char *told = std::getenv(variable::sandbox);
    const std::string named = told != nullptr ? told : "";
    if (named == name_of(SandboxKind::Fallback))
        return SandboxKind::Fallback;
    if (named == name_of(SandboxKind::Landlock))
        return SandboxKind::Landlock;
    if (named == name_of(SandboxKind::Bubblewrap))
        return SandboxKind::Bubblewrap;
    // Any other ("1", by hand): the best that works here.
    return choice().kind;
}

std::string sandbox_unavailable()
{
    return sandbox_kind() ? std::string() : choice().why;
}

std::function<std::unique_ptr<Enclosure>()> contained(const SandboxSpec &spec)
{
    if (sandbox_kind() == SandboxKind::Fallback || sandbox_kind() == SandboxKind::Landlock)
        return [spec] { return std::make_unique<FallbackSandbox>(spec); };
    return [spec] { return std::make_unique<Sandbox>(spec); };
}

} // namespace harness
