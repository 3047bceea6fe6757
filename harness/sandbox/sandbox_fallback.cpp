#include "sandbox_fallback.hpp"

#include "deadline.hpp"
#include "landlock.hpp"
#include "proc.hpp"
#include "sandbox_scratch.hpp"
#include "sandbox_seccomp.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace harness {

namespace {

// The descriptors that the child hands to the reaper, from 3 up.
enum Slot : size_t { SeccompSlot, StatusSlot, ArgvSlot, LandlockSlot, ReportSlot };

// What a program or a build reads of the system, besides its copies: the
// loader's cache and the time zone under /etc, and of /dev and /sys only
// what the C library and Mesa ask for. Its own /proc/self the reaper adds.
const char *const system_reads[] = {
    "/usr",      "/etc/ld.so.cache", "/etc/localtime", "/etc/drirc",   "/dev/null",
    "/dev/zero", "/dev/full",        "/dev/random",    "/dev/urandom", "/sys/devices/system/cpu"};
// The value of NAME in an environment of NAME=VALUE items, or "".
std::string value_of(const std::vector<std::string> &env, const std::string &name)
{
    const auto item =
        std::find_if(env.begin(), env.end(), [&](const std::string &i) { return i.rfind(name + "=", 0) == 0; });
    return item != env.end() ? item->substr(name.size() + 1) : "";
}

std::string descriptor_of(Slot slot)
{
    return std::to_string(3 + slot);
}

// `text` with every path of `from` that stands alone in it (a whole word,
// or an item of a list such as LD_PRELOAD's, or after an option's '=')
// made the one of `to`.
std::string rewritten(std::string text, const std::string &from, const std::string &to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
        const size_t end = at + from.size();
        const bool starts = at == 0 || text[at - 1] == ':' || text[at - 1] == '=';
        const bool ends = end == text.size() || text[end] == ':';
        if (starts && ends) {
            text.replace(at, from.size(), to);
            at += to.size();
        } else {
            at = end;
        }
    }
    return text;
}

// What Landlock lets it reach, for the reaper: the system's files, what it
// may read (of a folder that holds one, the names alone: cmake's source
// folder), its own folder and a build's, and its own X server's socket
// file. No TCP, no signal out, no other socket.
std::string landlock_rules(const SandboxSpec &spec, const std::string &box, const std::string &display)
{
    LandlockRules rules;
    rules.read.assign(std::begin(system_reads), std::end(system_reads));
    rules.read.push_back(reachable_by_sandbox(HARNESS_X_SOCKET_FILE));
    if (display.find(':') != std::string::npos)
        rules.connect.push_back(x_socket(display));
    for (const auto &path : spec.read_only) {
        const std::string copy = reachable_by_sandbox(path);
        rules.read.push_back(copy);
        rules.list.push_back(std::filesystem::path(copy).parent_path().string());
    }
    rules.write = {box};
    rules.write.insert(rules.write.end(), spec.writable.begin(), spec.writable.end());
    return encoded(rules);
}

} // namespace

FallbackSandbox::~FallbackSandbox()
{
    if (!box_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(box_, ignored);
    }
}

LaunchPlan FallbackSandbox::enclose(const LaunchPlan &program)
{
    namespace fs = std::filesystem;
    // Root's programs run as the sandbox's user; anyone else's as that
    // user, whom Landlock keeps in.
    const bool root = geteuid() == 0;
    const uid_t uid = root ? spec_.user.uid : geteuid();
    const gid_t gid = root ? spec_.user.gid : getegid();
    // Its HOME and TMPDIR, in the scratch folder, its user's alone.
    box_ = sandbox_scratch() + "/box-XXXXXX";
    if (mkdtemp(box_.data()) == nullptr) {
        box_.clear();
        throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
    }
    for (const char *sub : {"", "/home", "/tmp"}) {
        if (*sub != '\0')
            fs::create_directory(box_ + sub);
        give_to_sandbox(box_ + sub, spec_.user);
    }

    // What it may read, from the copies that its user may read; a folder
    // that stands for its one file (cmake's source folder) as well.
    std::vector<std::pair<std::string, std::string>> copies;
    for (const auto &path : spec_.read_only) {
        const std::string copy = reachable_by_sandbox(path);
        copies.emplace_back(path, copy);
        copies.emplace_back(fs::path(path).parent_path().string(), fs::path(copy).parent_path().string());
    }
    const auto reachable = [&](std::string text) {
        for (const auto &[from, to] : copies)
            text = rewritten(text, from, to);
        return text;
    };

    pass_.assign(ReportSlot, -1);
    pass_[StatusSlot] = open_status_pipe();
    pass_[SeccompSlot] = seccomp_filter();
    pass_[LandlockSlot] = memory_file("landlock", landlock_rules(spec_, box_, value_of(program.env, "DISPLAY")));
    // argv[0] stays the program's own name; the copy is what runs.
    std::string arguments = program.argv.front() + '\0';
    for (size_t i = 1; i < program.argv.size(); ++i)
        arguments += reachable(program.argv[i]) + '\0';
    pass_[ArgvSlot] = memory_file("argv", arguments);
    if (program.report >= 0)
        pass_.push_back(fcntl(program.report, F_DUPFD_CLOEXEC, 3));

    LaunchPlan plan;
    if (root)
        plan.argv = {"/usr/bin/setpriv",
                     "--reuid=" + std::to_string(uid),
                     "--regid=" + std::to_string(gid),
                     "--clear-groups",
                     "--inh-caps=-all",
                     "--bounding-set=-all",
                     "--no-new-privs",
                     "--"};
    plan.argv.insert(plan.argv.end(),
                     {reachable_by_sandbox(HARNESS_SANDBOX_REAPER), "--seccomp", descriptor_of(SeccompSlot)});
    // An older kernel has no Landlock: the lines say so.
    if (landlock_abi() > 0)
        plan.argv.insert(plan.argv.end(), {"--landlock", descriptor_of(LandlockSlot)});
    // Xlib then reaches its X server by the socket file that Landlock lets
    // it reach, not by the abstract socket that it keeps out.
    plan.argv.insert(plan.argv.end(),
                     {"--exec", reachable(program.argv.front()), "--preload",
                      reachable_by_sandbox(HARNESS_X_SOCKET_FILE), descriptor_of(StatusSlot), descriptor_of(ArgvSlot)});
    if (program.report >= 0)
        plan.argv.insert(plan.argv.end(), {descriptor_of(ReportSlot), std::to_string(tool_report_descriptor)});
    plan.env = {"PATH=/usr/bin:/bin", "HOME=" + box_ + "/home", "TMPDIR=" + box_ + "/tmp"};
    for (const auto &item : program.env) {
        const std::string name = item.substr(0, item.find('='));
        // The X server's cookie, in a file that the program may read.
        if (name == "XAUTHORITY") {
            const std::string cookie = box_ + "/home/.Xauthority";
            std::ofstream(cookie, std::ios::binary) << read_file(item.substr(name.size() + 1));
            if ((root && chown(cookie.c_str(), uid, gid) != 0) || chmod(cookie.c_str(), 0600) != 0)
                throw std::runtime_error("cannot hand the X cookie to the sandbox's user: " +
                                         std::string(std::strerror(errno)));
            plan.env.push_back("XAUTHORITY=" + cookie);
        } else if (name != "HOME" && name != "TMPDIR" && name != "PATH") {
            plan.env.push_back(reachable(item));
        }
    }
    plan.pass = pass_;
    plan.file_size = sandbox_file_size;
    plan.cpu_seconds = spec_.cpu_seconds;
    bound(plan);
    return plan;
}

pid_t FallbackSandbox::program_pid(pid_t outer)
{
    constexpr auto timeout = std::chrono::seconds(10);
    // Once the reaper runs, the end of the pipe that the child holds is its.
    if (pass_[StatusSlot] >= 0) {
        close(pass_[StatusSlot]);
        pass_[StatusSlot] = -1;
    }
    // setpriv becomes the reaper, whose one child is the program; unless
    // it has come and gone already.
    pid_t pid = -1;
    wait_until(
        [&] {
            const auto children = children_of(outer);
            pid = children.empty() ? -1 : children.front();
            read_status(0);
            const char state = state_of(outer);
            return pid > 0 || told_end() || state == '\0' || state == 'Z';
        },
        timeout);
    return pid;
}

} // namespace harness
