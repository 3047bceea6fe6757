#include "sandbox.hpp"

#include "deadline.hpp"
#include "posix.hpp"

#include <seccomp.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef HARNESS_BWRAP
#define HARNESS_BWRAP "/usr/bin/bwrap"
#endif

namespace harness {

namespace {

constexpr long task_limit = 256;
constexpr unsigned long shared_task_headroom = 4096; // without a cgroup
constexpr long long memory_limit = 1LL << 30;        // valgrind needs about 320 MiB
const char *const home = "/home/sandbox";

// The descriptors that the child hands to bwrap, from 3 up, in this order.
enum Slot : size_t { InfoSlot, SeccompSlot, CookieSlot, StatusSlot, ArgvSlot, ReportSlot };
std::string descriptor_of(Slot slot)
{
    return std::to_string(3 + slot);
}

bool exists(const std::string &path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

bool write_file(const std::string &path, const std::string &text)
{
    std::ofstream out(path);
    out << text;
    out.close(); // a cgroup refuses a value at the write, which close makes
    return !out.fail();
}

int memory_file(const char *name, const std::string &data)
{
    const int fd = memfd_create(name, MFD_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error(std::string("memfd_create: ") + std::strerror(errno));
    if (!data.empty() && write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size()))
        throw std::runtime_error(std::string("memfd write: ") + std::strerror(errno));
    lseek(fd, 0, SEEK_SET);
    return fd;
}

// Sockets of AF_UNIX only, and none of the calls that reach the kernel's
// larger surfaces or other processes. Calls of other ABIs are killed
// (libseccomp's default for architectures that a filter does not name).
int seccomp_filter()
{
    scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_ALLOW);
    if (ctx == nullptr)
        throw std::runtime_error("seccomp_init failed");
    const int refused[] = {SCMP_SYS(ptrace),
                           SCMP_SYS(process_vm_readv),
                           SCMP_SYS(process_vm_writev),
                           SCMP_SYS(unshare),
                           SCMP_SYS(setns),
                           SCMP_SYS(mount),
                           SCMP_SYS(umount2),
                           SCMP_SYS(pivot_root),
                           SCMP_SYS(bpf),
                           SCMP_SYS(io_uring_setup),
                           SCMP_SYS(io_uring_enter),
                           SCMP_SYS(io_uring_register),
                           SCMP_SYS(keyctl),
                           SCMP_SYS(add_key),
                           SCMP_SYS(request_key),
                           SCMP_SYS(perf_event_open)};
    int rc = 0;
    for (const int call : refused)
        rc |= seccomp_rule_add(ctx, SCMP_ACT_ERRNO(EPERM), call, 0);
    // (SCMP_A0 is a C compound literal, which C++ compilers need not take.)
    scmp_arg_cmp not_unix{};
    not_unix.arg = 0;
    not_unix.op = SCMP_CMP_NE;
    not_unix.datum_a = AF_UNIX;
    for (const int call : {SCMP_SYS(socket), SCMP_SYS(socketpair)})
        rc |= seccomp_rule_add(ctx, SCMP_ACT_ERRNO(EAFNOSUPPORT), call, 1, not_unix);
    // Shared memory that no folder's size bounds and, where no cgroup
    // holds the sandbox, no limit counts: memory files and shared anonymous
    // mappings, which the program needs for nothing. (SysV segments, which
    // Mesa draws through, a cgroup counts; where none can be made, they are
    // bounded by nothing but the IPC namespace's end.)
    rc |= seccomp_rule_add(ctx, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(memfd_create), 0);
    scmp_arg_cmp shared_anonymous{};
    shared_anonymous.arg = 3;
    shared_anonymous.op = SCMP_CMP_MASKED_EQ;
    shared_anonymous.datum_a = MAP_SHARED | MAP_ANONYMOUS;
    shared_anonymous.datum_b = MAP_SHARED | MAP_ANONYMOUS;
    rc |= seccomp_rule_add(ctx, SCMP_ACT_ERRNO(ENOMEM), SCMP_SYS(mmap), 1, shared_anonymous);
    const int fd = memfd_create("seccomp", MFD_CLOEXEC);
    rc |= fd < 0 ? -1 : seccomp_export_bpf(ctx, fd);
    seccomp_release(ctx);
    if (rc != 0)
        throw std::runtime_error("cannot build the seccomp filter");
    lseek(fd, 0, SEEK_SET);
    return fd;
}

// The caller's own cgroup in a hierarchy, as /proc/self/cgroup names it:
// "" for cgroup v2's, or a v1 controller such as "pids".
std::string own_cgroup(const std::string &controller)
{
    std::istringstream lines(read_file("/proc/self/cgroup"));
    for (std::string line; std::getline(lines, line);) {
        const auto first = line.find(':'), second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            continue;
        std::istringstream names(line.substr(first + 1, second - first - 1));
        for (std::string name; std::getline(names, name, ',');)
            if (name == controller)
                return line.substr(second + 1);
        if (controller.empty() && second == first + 1)
            return line.substr(second + 1);
    }
    return "/";
}

// A cgroup of its own for one sandbox, under the caller's own: cgroup v2
// where it is mounted with both controllers, else v1's pids and memory
// hierarchies. Empty where none can be made, or where a limit cannot be set
// (an ordinary user, say): then it is bounded otherwise.
std::vector<std::string> make_cgroups()
{
    static std::atomic<int> count{0};
    const std::string name = "exercicio1-sandbox-" + std::to_string(getpid()) + "-" + std::to_string(++count);
    const std::string mount = "/sys/fs/cgroup";
    std::vector<std::string> dirs;
    bool bounded = true;
    const auto limit = [&](const std::string &file, const std::string &value) {
        bounded = bounded && write_file(file, value);
    };
    if (read_file(mount + "/cgroup.controllers").find("pids") != std::string::npos) {
        const std::string parent = mount + own_cgroup("");
        limit(parent + "/cgroup.subtree_control", "+pids +memory");
        const std::string dir = parent + "/" + name;
        if (!bounded || mkdir(dir.c_str(), 0755) != 0)
            return {};
        dirs.push_back(dir);
        limit(dir + "/pids.max", std::to_string(task_limit));
        limit(dir + "/memory.max", std::to_string(memory_limit));
        limit(dir + "/memory.swap.max", "0");
    } else {
        for (const char *controller : {"pids", "memory"}) {
            std::string dir = mount + "/" + controller;
            dir.append(own_cgroup(controller)).append("/").append(name);
            if (mkdir(dir.c_str(), 0755) != 0) {
                bounded = false;
                break;
            }
            dirs.push_back(dir);
        }
        if (bounded) {
            limit(dirs[0] + "/pids.max", std::to_string(task_limit));
            limit(dirs[1] + "/memory.limit_in_bytes", std::to_string(memory_limit));
            if (exists(dirs[1] + "/memory.memsw.limit_in_bytes"))
                limit(dirs[1] + "/memory.memsw.limit_in_bytes", std::to_string(memory_limit));
        }
    }
    if (!bounded) {
        for (const auto &dir : dirs)
            rmdir(dir.c_str());
        return {};
    }
    return dirs;
}

// How many tasks (threads) the user has: what RLIMIT_NPROC counts.
unsigned long tasks_of(uid_t uid)
{
    unsigned long count = 0;
    DIR *proc = opendir("/proc");
    while (const dirent *entry = proc != nullptr ? readdir(proc) : nullptr) {
        struct stat st {};
        const std::string dir = std::string("/proc/") + entry->d_name;
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9' || stat(dir.c_str(), &st) != 0 || st.st_uid != uid)
            continue;
        std::istringstream status(read_file(dir + "/status"));
        for (std::string line; std::getline(status, line);)
            if (line.rfind("Threads:", 0) == 0)
                count += std::stoul(line.substr(8));
    }
    if (proc != nullptr)
        closedir(proc);
    return count;
}

// The X server's socket, from DISPLAY (":N" or "unix:N").
std::string x_socket(const std::string &display)
{
    const auto colon = display.rfind(':');
    const std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
    return "/tmp/.X11-unix/X" + number;
}

} // namespace

Sandbox::Sandbox(const SandboxSpec &spec, const std::vector<std::string> &argv,
                 const std::vector<std::pair<std::string, std::string>> &env, int report)
{
    int info[2], status[2];
    if (pipe2(info, O_CLOEXEC) != 0 || pipe2(status, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    info_read_ = info[0];
    status_read_ = status[0];
    // A sandbox that cannot be made leaves no descriptor open.
    try {
        // bwrap's information, the seccomp filter, the X cookie, the reaper's
        // status and argument vector; then a tool's report, for the reaper to
        // hand on.
        std::string arguments;
        for (const auto &arg : argv)
            arguments += arg + '\0';
        pass_ = {info[1], seccomp_filter(), -1, status[1], memory_file("argv", arguments)};
        if (report >= 0)
            pass_.push_back(fcntl(report, F_DUPFD_CLOEXEC, 3));

        if (geteuid() == 0) {
            const passwd &nobody = sandbox_user();
            argv_ = {"/usr/bin/setpriv",
                     "--reuid=" + std::to_string(nobody.pw_uid),
                     "--regid=" + std::to_string(nobody.pw_gid),
                     "--clear-groups",
                     "--inh-caps=-all",
                     "--bounding-set=-all"};
        }
        // bwrap's own init keeps the environment it was started with.
        argv_.insert(argv_.end(), {"/usr/bin/env", "-i", HARNESS_BWRAP});
        argv_.insert(argv_.end(), {"--unshare-all", "--unshare-user", "--disable-userns", "--die-with-parent",
                                   "--new-session", "--cap-drop", "ALL", "--hostname", "sandbox", "--info-fd",
                                   descriptor_of(InfoSlot), "--seccomp", descriptor_of(SeccompSlot)});
        argv_.insert(argv_.end(),
                     {"--ro-bind", "/usr",      "/usr",   "--symlink", "usr/lib",          "/lib",
                      "--symlink", "usr/lib64", "/lib64", "--symlink", "usr/bin",          "/bin",
                      "--symlink", "usr/sbin",  "/sbin",  "--ro-bind", "/etc/ld.so.cache", "/etc/ld.so.cache",
                      "--proc",    "/proc",     "--dev",  "/dev"});
        // Every folder it may write in is a tmpfs of bounded size.
        for (const char *folder : {"/tmp", home, "/dev/shm"})
            argv_.insert(argv_.end(), {"--size", std::to_string(sandbox_folder_size), "--tmpfs", folder});
        argv_.insert(argv_.end(), {"--setenv", "HOME", home, "--setenv", "PATH", "/usr/bin"});
        let_in(env);
        for (const auto &path : spec.read_only)
            argv_.insert(argv_.end(), {"--ro-bind", reachable_by_sandbox(path), path});
        for (const auto &path : spec.writable)
            argv_.insert(argv_.end(), {"--bind", path, path});
        if (pass_[CookieSlot] < 0)
            pass_[CookieSlot] = memory_file("empty", "");
        // The reaper tells the program's own end, which bwrap cannot: it says
        // 128+N for a death by signal N, and nothing of a core.
        // Last, once all is in place: the root that bwrap makes for it, /etc
        // too, is read-only.
        argv_.insert(argv_.end(),
                     {"--ro-bind", reachable_by_sandbox(HARNESS_SANDBOX_REAPER), HARNESS_SANDBOX_REAPER, "--remount-ro",
                      "/", "--", HARNESS_SANDBOX_REAPER, descriptor_of(StatusSlot), descriptor_of(ArgvSlot)});
        if (report >= 0)
            argv_.insert(argv_.end(), {descriptor_of(ReportSlot), std::to_string(tool_report_descriptor)});

        cgroups_ = make_cgroups();
        std::transform(cgroups_.begin(), cgroups_.end(), std::back_inserter(procs_),
                       [](const std::string &dir) { return dir + "/cgroup.procs"; });
        if (cgroups_.empty()) {
            data_limit_ = static_cast<unsigned long>(memory_limit);
            // The count is the user's, shared with every other check that runs
            // at the same time, so the headroom is wide: enough to keep a fork
            // bomb from filling the system, not a bound of one sandbox's own.
            process_limit_ = tasks_of(getuid()) + shared_task_headroom;
        }
    } catch (...) {
        for (const int fd : {info[0], info[1], status[0], status[1]})
            close(fd);
        for (size_t i = SeccompSlot; i < pass_.size(); ++i)
            if (i != StatusSlot && pass_[i] >= 0)
                close(pass_[i]);
        throw;
    }
}

// The environment, and the X server that DISPLAY and XAUTHORITY name.
void Sandbox::let_in(const std::vector<std::pair<std::string, std::string>> &env)
{
    for (const auto &[name, value] : env) {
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

Sandbox::~Sandbox()
{
    kill_all();
    for (const auto &dir : cgroups_)
        wait_until([&] { return rmdir(dir.c_str()) == 0 || errno == ENOENT; }, std::chrono::seconds(2));
    for (const int fd : pass_)
        if (fd >= 0)
            close(fd);
    close(info_read_);
    close(status_read_);
}

static std::string read_available(int fd, int timeout_ms, const std::function<bool(const std::string &)> &enough)
{
    std::string text;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!enough(text)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd pfd{fd, POLLIN, 0};
        if (::poll(&pfd, 1, static_cast<int>(std::max<long>(left, 0))) <= 0)
            break;
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

pid_t Sandbox::program_pid(pid_t outer, int timeout_ms)
{
    // Once bwrap runs, the ends of the pipes that the child holds are its.
    for (size_t i : {InfoSlot, StatusSlot})
        if (pass_[i] >= 0) {
            close(pass_[i]);
            pass_[i] = -1;
        }
    const std::string info =
        read_available(info_read_, timeout_ms, [](const std::string &t) { return t.find('}') != std::string::npos; });
    const auto at = info.find("\"child-pid\":");
    if (at == std::string::npos || outer <= 0)
        return -1;
    // bwrap's init in the new PID namespace, then the reaper, then the
    // program; unless it has come and gone already (the reaper has told its
    // end, or bwrap has ended).
    const auto gone = [&] {
        read_status(0);
        const std::string stat = read_file("/proc/" + std::to_string(outer) + "/stat");
        const auto state = stat.rfind(')');
        return std::count(status_text_.begin(), status_text_.end(), '\n') > 1 || state == std::string::npos ||
               stat.compare(state, 3, ") Z") == 0;
    };
    pid_t pid = static_cast<pid_t>(std::stol(info.substr(at + 12)));
    for (int generation = 0; generation < 2 && pid > 0; ++generation) {
        const std::string children = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children";
        pid_t child = -1;
        wait_until(
            [&] {
                std::istringstream list(read_file(children));
                return static_cast<bool>(list >> child) || gone();
            },
            std::chrono::milliseconds(timeout_ms));
        pid = child;
    }
    return pid;
}

void Sandbox::read_status(int timeout_ms)
{
    const auto told = [this](const std::string &t) {
        const std::string all = status_text_ + t;
        return std::count(all.begin(), all.end(), '\n') > 1;
    };
    status_text_ += read_available(status_read_, timeout_ms, told);
}

bool Sandbox::program_status(int &raw)
{
    read_status(100);
    const auto line = status_text_.find('\n');
    if (!program_started() || status_text_.find('\n', line + 1) == std::string::npos)
        return false;
    raw = std::stoi(status_text_.substr(line + 1));
    return true;
}

void Sandbox::kill_all()
{
    for (const auto &dir : cgroups_) {
        if (exists(dir + "/cgroup.kill")) {
            write_file(dir + "/cgroup.kill", "1");
            continue;
        }
        wait_until(
            [&] {
                std::istringstream procs(read_file(dir + "/cgroup.procs"));
                bool any = false;
                for (pid_t pid = 0; procs >> pid; any = true)
                    ::kill(pid, SIGKILL);
                return !any;
            },
            std::chrono::seconds(2));
    }
}

bool sandbox_bounds_tasks_and_memory()
{
    const auto dirs = make_cgroups();
    for (const auto &dir : dirs)
        rmdir(dir.c_str());
    return !dirs.empty();
}

} // namespace harness
