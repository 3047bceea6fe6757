// Whether a sandbox can be made here: one is made, for /usr/bin/true.
#include "sandbox_probe.hpp"

#include "sandbox.hpp"

#include <algorithm>
#include <iterator>

#include <unistd.h>

#ifndef HARNESS_BWRAP
#define HARNESS_BWRAP "/usr/bin/bwrap"
#endif

namespace harness {

std::string sandbox_unavailable()
{
    static const std::string why = [] {
        if (access(HARNESS_BWRAP, X_OK) != 0)
            return std::string("bubblewrap is not installed: sudo apt-get install bubblewrap");
        Spawn spawn;
        spawn.argv = {"/usr/bin/true"};
        spawn.enclosure = in_sandbox({});
        ChildProcess probe(spawn);
        const auto status = probe.wait_for_exit(std::chrono::seconds(10));
        if (status && status->exited_with(0))
            return std::string();
        std::string said = probe.stderr_text();
        while (!said.empty() && said.back() == '\n')
            said.pop_back();
        std::string why =
            "bubblewrap cannot make its sandbox here (" + (said.empty() ? std::string("no reason given") : said) + ")";
        // The advice on namespaces only where they are what failed.
        static const char *const namespace_trouble[] = {"namespace", "uid map", "setting up uid", "unshare",
                                                        "Operation not permitted"};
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

} // namespace harness
