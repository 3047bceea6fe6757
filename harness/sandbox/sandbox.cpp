#include "sandbox.hpp"

#include "deadline.hpp"
#include "landlock.hpp"
#include "posix.hpp"
#include "proc.hpp"
#include "sandbox_cgroup.hpp"
#include "sandbox_seccomp.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef HARNESS_BWRAP
#define HARNESS_BWRAP "/usr/bin/bwrap"
#endif

namespace harness {

namespace {

const char *const home = "/home/sandbox";

// The descriptors that the child hands to bwrap, from 3 up, in this order.
enum Slot : size_t { InfoSlot, SeccompSlot, CookieSlot, StatusSlot, ArgvSlot, LandlockSlot, ReportSlot };
std::string descriptor_of(Slot slot)
{
    return std::to_string(3 + slot);
}

// Landlock inside the namespaces as well, for the reaper to put on the
// program: should a mount let more in than it should, the program still
// reaches only these. Its root is bwrap's, so these are all there is.
std::string landlock_rules(const SandboxSpec &spec)
{
    LandlockRules rules;
    rules.read = {"/usr", "/etc/ld.so.cache", "/proc", "/dev"};
    for (const auto &path : spec.read_only) {
        rules.read.push_back(path);
        rules.list.push_back(std::filesystem::path(path).parent_path().string());
    }
    rules.write = {"/tmp", home, "/dev/shm", "/dev/null"};
    rules.write.insert(rules.write.end(), spec.writable.begin(), spec.writable.end());
    // The X server's socket file, the only one bound in.
    rules.connect = {"/tmp/.X11-unix"};
    return encoded(rules);
}

} // namespace

LaunchPlan Sandbox::enclose(const LaunchPlan &program)
{
    // Each descriptor is the sandbox's as soon as it is made: its
    // destructor closes them, should the rest fail.
    pass_.assign(ReportSlot, -1);
    int info[2];
    if (pipe2(info, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    info_read_.reset(info[0]);
    pass_[InfoSlot] = info[1];
    pass_[StatusSlot] = open_status_pipe();
    // bwrap's information, the seccomp filter, the X cookie, the reaper's
    // status and argument vector; then a tool's report, for the reaper to
    // hand on.
    pass_[SeccompSlot] = seccomp_filter();
    std::string arguments;
    for (const auto &arg : program.argv)
        arguments += arg + '\0';
    pass_[ArgvSlot] = memory_file("argv", arguments);
    pass_[LandlockSlot] = memory_file("landlock", landlock_rules(spec_));
    if (program.report >= 0)
        pass_.push_back(fcntl(program.report, F_DUPFD_CLOEXEC, 3));

    if (geteuid() == 0) {
        argv_ = {"/usr/bin/setpriv",
                 "--reuid=" + std::to_string(spec_.user.uid),
                 "--regid=" + std::to_string(spec_.user.gid),
                 "--clear-groups",
                 "--inh-caps=-all",
                 "--bounding-set=-all"};
    }
    // bwrap's own init keeps the environment it was started with.
    argv_.insert(argv_.end(), {"/usr/bin/env", "-i", HARNESS_BWRAP});
    argv_.insert(argv_.end(), {"--unshare-all", "--unshare-user", "--disable-userns", "--die-with-parent",
                               "--new-session", "--cap-drop", "ALL", "--hostname", "sandbox", "--info-fd",
                               descriptor_of(InfoSlot), "--seccomp", descriptor_of(SeccompSlot)});
    argv_.insert(argv_.end(), {"--ro-bind", "/usr",      "/usr",   "--symlink", "usr/lib",          "/lib",
                               "--symlink", "usr/lib64", "/lib64", "--symlink", "usr/bin",          "/bin",
                               "--symlink", "usr/sbin",  "/sbin",  "--ro-bind", "/etc/ld.so.cache", "/etc/ld.so.cache",
                               "--proc",    "/proc",     "--dev",  "/dev"});
    // Every folder it may write in is a tmpfs of bounded size.
    for (const char *folder : {"/tmp", home, "/dev/shm"})
        argv_.insert(argv_.end(), {"--size", std::to_string(sandbox_folder_size), "--tmpfs", folder});
    argv_.insert(argv_.end(), {"--setenv", "HOME", home, "--setenv", "PATH", "/usr/bin"});
    let_in(program.env);
    for (const auto &path : spec_.read_only)
        argv_.insert(argv_.end(), {"--ro-bind", reachable_by_sandbox(path), path});
    for (const auto &path : spec_.writable)
        argv_.insert(argv_.end(), {"--bind", path, path});
    if (pass_[CookieSlot] < 0)
        pass_[CookieSlot] = memory_file("empty", "");
    // The reaper tells the program's own end, which bwrap cannot: it says
    // 128+N for a death by signal N, and nothing of a core.
    // Last, once all is in place: the root that bwrap makes for it, /etc
    // too, is read-only.
    argv_.insert(argv_.end(), {"--ro-bind", reachable_by_sandbox(HARNESS_SANDBOX_REAPER), HARNESS_SANDBOX_REAPER,
                               "--remount-ro", "/", "--", HARNESS_SANDBOX_REAPER});
    if (landlock_abi() > 0)
        argv_.insert(argv_.end(), {"--landlock", descriptor_of(LandlockSlot)});
    argv_.insert(argv_.end(), {descriptor_of(StatusSlot), descriptor_of(ArgvSlot)});
    if (program.report >= 0)
        argv_.insert(argv_.end(), {descriptor_of(ReportSlot), std::to_string(tool_report_descriptor)});

    LaunchPlan plan;
    plan.argv = argv_;
    plan.env = {"PATH=/usr/bin:/bin"};
    plan.pass = pass_;
    plan.file_size = sandbox_file_size;
    plan.cpu_seconds = spec_.cpu_seconds;
    bound(plan);
    return plan;
}

// The environment, and the X server that DISPLAY and XAUTHORITY name.
void Sandbox::let_in(const std::vector<std::string> &env)
{
    for (const auto &item : env) {
        const auto equals = item.find('=');
        const std::string name = item.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : item.substr(equals + 1);
        if (name == "DISPLAY" && value.find(':') != std::string::npos) {
            const std::string socket = x_socket(value);
            argv_.insert(argv_.end(), {"--ro-bind", socket, socket});
        }
        if (name == "XAUTHORITY") {
            pass_[CookieSlot] = memory_file("Xauthority", read_file(value));
            argv_.insert(argv_.end(), {"--ro-bind-data", descriptor_of(CookieSlot), "/tmp/.Xauthority", "--setenv",
                                       name, "/tmp/.Xauthority"});
            continue;
        }
        argv_.insert(argv_.end(), {"--setenv", name, value});
    }
}

pid_t Sandbox::program_pid(pid_t outer)
{
    constexpr int timeout_ms = 10000;
    // Once bwrap runs, the ends of the pipes that the child holds are its.
    for (size_t i : {InfoSlot, StatusSlot})
        if (pass_[i] >= 0) {
            close(pass_[i]);
            pass_[i] = -1;
        }
    const std::string info =
        read_until(info_read_.get(), timeout_ms, [](const std::string &t) { return t.find('}') != std::string::npos; });
    const auto at = info.find("\"child-pid\":");
    if (at == std::string::npos || outer <= 0)
        return -1;
    // bwrap's init in the new PID namespace, then the reaper, then the
    // program; unless it has come and gone already (the reaper has told its
    // end, or bwrap has ended).
    const auto gone = [&] {
        read_status(0);
        const char state = state_of(outer);
        return told_end() || state == '\0' || state == 'Z';
    };
    pid_t pid = static_cast<pid_t>(std::stol(info.substr(at + 12)));
    for (int generation = 0; generation < 2 && pid > 0; ++generation) {
        pid_t child = -1;
        wait_until(
            [&] {
                const auto children = children_of(pid);
                child = children.empty() ? -1 : children.front();
                return child > 0 || gone();
            },
            std::chrono::milliseconds(timeout_ms));
        pid = child;
    }
    return pid;
}

std::string x_socket(const std::string &display)
{
    const auto colon = display.rfind(':');
    const std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
    return "/tmp/.X11-unix/X" + number;
}

bool sandbox_bounds_tasks_and_memory()
{
    const auto dirs = make_cgroups();
    for (const auto &dir : dirs)
        rmdir(dir.c_str());
    return !dirs.empty();
}

bool sandbox_bounds_cpu()
{
    const auto dirs = make_cgroups();
    const bool bounded = bounds_cpu(dirs);
    for (const auto &dir : dirs)
        rmdir(dir.c_str());
    return bounded;
}

} // namespace harness
