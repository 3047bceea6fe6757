// Runs inside the sandbox as the parent of the program under test and
// writes to descriptor STATUS-FD "started" once the program is started, so
// that a sandbox that could not be made is told from a program that failed,
// then how the program ended, its raw wait status: bubblewrap itself says
// 128+N for a death by signal N, and nothing of a core. The program's argument vector comes NUL-separated on
// ARGV-FD, as bubblewrap takes at most 9000 arguments. REPORT-FD, where
// given, reaches the program as descriptor TO, with a limit of TO+1
// descriptors: a tool's report, out of reach of the program under the tool.
//
// Where bubblewrap cannot run (the fallback sandbox), --seccomp FD gives the
// filter, a BPF program, for this process to load before all else,
// --landlock FD the paths that the program may read ("r/PATH"), list
// ("l/PATH") and write ("w/PATH"), NUL-separated, its own /proc/self and its report with them,
// --exec PATH the file to run, a copy, where the program's argv[0]
// names the original, and --preload PATH a library to put first in the
// program's LD_PRELOAD.
//
//   sandbox-reaper [--seccomp FD] [--landlock FD] [--exec PATH] [--preload PATH] STATUS-FD ARGV-FD [REPORT-FD TO]

#include "landlock.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// The filter from `fd`, on this process and all it starts.
static bool load_filter(int fd)
{
    std::string program;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        program.append(buffer, static_cast<size_t>(n));
    close(fd);
    if (program.empty() || program.size() % sizeof(sock_filter) != 0)
        return false;
    sock_fprog filter{static_cast<unsigned short>(program.size() / sizeof(sock_filter)),
                      reinterpret_cast<sock_filter *>(program.data())};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

static std::string all_of(int fd)
{
    std::string all;
    char buffer[65536];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        all.append(buffer, static_cast<size_t>(n));
    close(fd);
    return all;
}

// The rules from `fd`, with the program's own /proc/self, which the child
// resolves to itself.
static harness::LandlockRules rules_from(int fd)
{
    harness::LandlockRules rules = harness::decoded(all_of(fd));
    rules.read.emplace_back("/proc/self");
    return rules;
}

static const char *preload = nullptr;

// The program, in this process: under Landlock where given (a failure goes
// to `failed` as its errno), with 0, 1 and 2 only, and the report as `to`.
[[noreturn]] static void become_program(std::optional<harness::LandlockRules> &landlock, int report_fd, int report_to,
                                        int failed, const char *path, char **args)
{
    if (landlock) {
        if (report_fd >= 0)
            landlock->write_fds.push_back(report_fd);
        if (!harness::landlock_restrict_self(*landlock)) {
            const int error = errno;
            ssize_t ignored = write(failed, &error, sizeof error);
            (void)ignored;
            _exit(127);
        }
    }
    // Nothing of the sandbox's reaches the program: only 0, 1 and 2, and
    // the report.
    if (report_fd >= 3 && report_to > report_fd) {
        dup2(report_fd, report_to);
        close_range(3, static_cast<unsigned>(report_to) - 1, 0);
        close_range(static_cast<unsigned>(report_to) + 1, ~0U, 0);
        const rlimit files{static_cast<rlim_t>(report_to) + 1, static_cast<rlim_t>(report_to) + 1};
        setrlimit(RLIMIT_NOFILE, &files);
    } else {
        close_range(3, ~0U, 0);
    }
    if (preload != nullptr) {
        const char *given = std::getenv("LD_PRELOAD");
        const std::string all = given != nullptr && *given != '\0' ? std::string(preload) + ":" + given : preload;
        setenv("LD_PRELOAD", all.c_str(), 1);
    }
    execv(path, args);
    std::perror(args[0]);
    _exit(127);
}

static int descriptor(const char *text)
{
    return static_cast<int>(std::strtol(text, nullptr, 10));
}

// Takes "--NAME VALUE" off the front of the arguments, if it is there.
static const char *option(int &argc, char **&argv, const char *name)
{
    if (argc <= 2 || std::string(argv[1]) != name)
        return nullptr;
    const char *value = argv[2];
    argc -= 2;
    argv += 2;
    return value;
}

static volatile sig_atomic_t parent_gone = 0;

static void on_parent_death(int /*signo*/)
{
    parent_gone = 1;
}

// This process's children: the program, and, as their subreaper, every
// process of the program's tree whose parent has died.
static std::vector<pid_t> children()
{
    std::vector<pid_t> all;
    const std::string list = "/proc/self/task/" + std::to_string(getpid()) + "/children";
    const int fd = open(list.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return all;
    const std::string text = all_of(fd);
    for (const char *at = text.c_str(); *at != '\0';) {
        char *end = nullptr;
        const long pid = std::strtol(at, &end, 10);
        if (end == at)
            break;
        all.push_back(static_cast<pid_t>(pid));
        at = end;
    }
    return all;
}

// Each child killed and reaped; its own children then come here, until no
// process is left below this one. A process that forks meanwhile only adds
// a round.
static void end_descendants()
{
    for (;;) {
        const auto left = children();
        if (left.empty() && waitpid(-1, nullptr, WNOHANG) <= 0)
            return;
        for (const pid_t pid : left)
            kill(pid, SIGKILL);
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        if (!left.empty())
            waitpid(left.front(), nullptr, 0);
    }
}

// The program's wait status, once it ends; none if whatever started this
// process is gone first (a run stopped with SIGKILL), when no one would
// ever read it. The program's orphans are reaped meanwhile.
static std::optional<int> program_end(pid_t child, pid_t parent)
{
    while (parent_gone == 0) {
        int raw = 0;
        const pid_t ended = waitpid(-1, &raw, 0);
        if (ended == child)
            return raw;
        if (ended < 0 && errno != EINTR)
            break;
        if (getppid() != parent)
            parent_gone = 1;
    }
    return std::nullopt;
}

int main(int argc, char **argv)
{
    // Every process that the program leaves comes here, not to a process
    // outside; and when what started this one dies, it is told, where it
    // would otherwise be killed by its death signal, or kept (setpriv's
    // change of user clears that signal), with no word to the program's
    // tree either way.
    const pid_t parent = getppid();
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    struct sigaction told {};
    told.sa_handler = on_parent_death;
    sigaction(SIGHUP, &told, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGHUP);
    if (getppid() != parent)
        return 127;
    if (const char *fd = option(argc, argv, "--seccomp"); fd != nullptr && !load_filter(descriptor(fd))) {
        std::perror("sandbox-reaper: the seccomp filter");
        return 127;
    }
    std::optional<harness::LandlockRules> landlock;
    if (const char *fd = option(argc, argv, "--landlock"))
        landlock = rules_from(descriptor(fd));
    const char *exec_path = option(argc, argv, "--exec");
    // A library for the program alone, first of its LD_PRELOAD: this
    // process and the program's children go without it.
    if (const char *library = option(argc, argv, "--preload"))
        preload = library;
    if (argc != 3 && argc != 5)
        return 127;
    // The program runs as the same user: it may not read or write this
    // process's memory, nor its descriptors, through /proc.
    prctl(PR_SET_DUMPABLE, 0);
    const int status_fd = descriptor(argv[1]);
    std::string all = all_of(descriptor(argv[2]));
    const int report_fd = argc == 5 ? descriptor(argv[3]) : -1;
    const int report_to = argc == 5 ? descriptor(argv[4]) : -1;
    std::vector<char *> args;
    for (size_t at = 0; at < all.size(); at = all.find('\0', at) + 1)
        args.push_back(&all[at]);
    if (args.empty())
        return 127;
    args.push_back(nullptr);

    // What the child could not do before exec, as its errno; nothing once
    // the program runs.
    int failed[2];
    if (pipe2(failed, O_CLOEXEC) != 0)
        return 127;
    const pid_t child = fork();
    if (child < 0)
        return 127;
    if (child == 0) {
        close(failed[0]);
        become_program(landlock, report_fd, report_to, failed[1], exec_path != nullptr ? exec_path : args[0],
                       args.data());
    }
    close(failed[1]);
    int error = 0;
    if (read(failed[0], &error, sizeof error) == sizeof error) {
        std::fprintf(stderr, "sandbox-reaper: landlock: %s\n", std::strerror(error));
        waitpid(child, nullptr, 0);
        return 127;
    }
    close(failed[0]);
    dprintf(status_fd, "started\n");
    const std::optional<int> status = program_end(child, parent);
    // Whatever the program left (a daemon, a fork of a fork) goes with it.
    end_descendants();
    if (!status)
        return 127;
    dprintf(status_fd, "%d\n", *status);
    return WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
}
