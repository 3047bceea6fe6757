#include "sandbox_choice.hpp"

#include "sandbox_scratch.hpp"
#include "translation.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace harness {

namespace {

std::string namespaces_refused_because(const std::string &said, const std::string &refused)
{
    return "bubblewrap cannot make its sandbox here (" + said + "): " + refused;
}

// Where the run stops for want of a sandbox: how to get one.
const char *const namespace_advice =
    ". Where unprivileged user namespaces are restricted, as Ubuntu 24.04's AppArmor does, allow them for bwrap (an "
    "AppArmor profile for /usr/bin/bwrap, as in the apparmor-profiles package), or for the whole system with sudo "
    "sysctl kernel.apparmor_restrict_unprivileged_userns=0; elsewhere, sudo sysctl "
    "kernel.unprivileged_userns_clone=1. Or check unsandboxed, with your rights: make conform SANDBOX=off";

std::optional<std::string> bubblewrap_in_tries(const SandboxProbes &probes)
{
    std::optional<std::string> said;
    // One success is enough and clears `said`; after three failures it holds the last message.
    for (int i = 0; i < bubblewrap_tries; ++i)
        if (said = probes.bubblewrap_fails(); !said)
            break;
    return said;
}

// Root's fallback, or an ordinary user's under Landlock alone.
SandboxChoice fallback_for(const SandboxProbes &probes, const std::string &why_not_bubblewrap)
{
    if (probes.fallback_works())
        return {probes.root ? SandboxKind::Fallback : SandboxKind::Landlock, why_not_bubblewrap};
    if (probes.root)
        return {std::nullopt, why_not_bubblewrap +
                                  ". Nor could the fallback sandbox, which root may use instead, run a program here" +
                                  namespace_advice};
    return {std::nullopt, why_not_bubblewrap + ". Nor could Landlock (Linux 5.13 and later) make its sandbox here" +
                              namespace_advice};
}

} // namespace

SandboxChoice choose_sandbox(const std::string &demanded, const SandboxProbes &probes)
{
    if (demanded == name_of(SandboxKind::Fallback) || demanded == name_of(SandboxKind::Landlock)) {
        // Root must name fallback and anyone else landlock: for an ordinary user who demands
        // "landlock" both sides are false, so it fits.
        const bool fits = probes.root == (demanded == name_of(SandboxKind::Fallback));
        if (!fits)
            return {std::nullopt, "CONFORM_SANDBOX=" + demanded +
                                      (probes.root ? ": as root, the fallback sandbox runs under Landlock: "
                                                     "CONFORM_SANDBOX=fallback"
                                                   : ": the fallback sandbox is for root only; an ordinary user's "
                                                     "is CONFORM_SANDBOX=landlock")};
        // bubblewrap is not tried on this path, so the reason carried along is the demand itself.
        return fallback_for(probes, "CONFORM_SANDBOX=" + demanded);
    }
    if (!demanded.empty() && demanded != name_of(SandboxKind::Bubblewrap))
        return {std::nullopt, "CONFORM_SANDBOX is bubblewrap, fallback or landlock, not \"" + demanded + "\""};
    const auto said = bubblewrap_in_tries(probes);
    if (!said)
        return {SandboxKind::Bubblewrap, ""};
    // Asked only once the tries have all failed. No answer may also mean that the test could not
    // be made, and that too yields no sandbox rather than a weaker one.
    const auto refused = probes.namespaces_refused();
    if (!refused)
        return {std::nullopt, format("bubblewrap failed %d times to make its sandbox (%s), on a machine that allows "
                                     "user namespaces: no weaker sandbox is taken in its place",
                                     bubblewrap_tries, said->c_str())};
    const std::string why = namespaces_refused_because(*said, *refused);
    if (demanded == name_of(SandboxKind::Bubblewrap))
        return {std::nullopt, "CONFORM_SANDBOX=bubblewrap: " + why + namespace_advice};
    return fallback_for(probes, why);
}

std::optional<std::string> user_namespaces_refused()
{
    // As bubblewrap runs: root drops to the sandbox's user first.
    uid_t uid = geteuid();
    gid_t gid = getegid();
    if (uid == 0) {
        uid = sandbox_user().uid;
        gid = sandbox_user().gid;
    }
    char map[64];
    std::snprintf(map, sizeof map, "0 %u 1\n", static_cast<unsigned>(uid));
    enum : int { Allowed, Untested, Unshare, NoRoom, UidMap };
    const pid_t child = fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        // A change of user makes the process undumpable, and its /proc
        // files root's.
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0 || prctl(PR_SET_DUMPABLE, 1) != 0))
            _exit(Untested);
        // user.max_user_namespaces=0 refuses them with ENOSPC.
        if (unshare(CLONE_NEWUSER) != 0)
            _exit(errno == EPERM ? Unshare : errno == ENOSPC ? NoRoom : Untested);
        const int groups = open("/proc/self/setgroups", O_WRONLY);
        if (groups >= 0) {
            ssize_t ignored = write(groups, "deny", 4);
            (void)ignored;
            close(groups);
        }
        const int fd = open("/proc/self/uid_map", O_WRONLY);
        const bool mapped = fd >= 0 && write(fd, map, std::strlen(map)) > 0;
        const int error = errno;
        _exit(mapped ? Allowed : error == EPERM || error == EACCES ? UidMap : Untested);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return std::nullopt;
    if (WEXITSTATUS(status) == Unshare)
        return "unshare(CLONE_NEWUSER) fails with EPERM: the kernel or a seccomp profile refuses user namespaces";
    if (WEXITSTATUS(status) == NoRoom)
        return "unshare(CLONE_NEWUSER) fails with ENOSPC: user.max_user_namespaces allows none";
    if (WEXITSTATUS(status) == UidMap)
        return "a new user namespace may not map its user (setting up uid map: permission denied), as AppArmor's "
               "restriction of unprivileged user namespaces does";
    return std::nullopt;
}

} // namespace harness
