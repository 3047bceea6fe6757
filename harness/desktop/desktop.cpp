#include "desktop.hpp"

#include "deadline.hpp"
#include "posix.hpp"
#include "proc.hpp"
#include "sandbox_scratch.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

#ifndef HARNESS_OPENBOX
#define HARNESS_OPENBOX "openbox"
#endif
#ifndef HARNESS_WESTON
#define HARNESS_WESTON "weston"
#endif

namespace harness {

namespace {

constexpr auto start_timeout = std::chrono::seconds(15);

// The variables that would lead a desktop's own programs to the user's real
// session, or let them write into the user's home.
std::map<std::string, std::optional<std::string>> private_env(const std::string &dir)
{
    return {{"HOME", dir},
            {"XDG_CONFIG_HOME", dir + "/config"},
            {"XDG_CACHE_HOME", dir + "/cache"},
            {"XDG_DATA_HOME", dir + "/data"},
            {"XDG_CONFIG_DIRS", std::nullopt},
            {"WAYLAND_DISPLAY", std::nullopt},
            {"WAYLAND_SOCKET", std::nullopt},
            {"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
            {"SESSION_MANAGER", std::nullopt}};
}

} // namespace

Desktop::Desktop(DesktopKind kind, bool resets) : kind_(kind), resets_(resets)
{
    const DesktopRow &row = row_of(kind_);
    if (row.manager != Manager::Weston) {
        xvfb_ = std::make_unique<XvfbServer>(row.shared_memory, resets && row.manager == Manager::None);
        display_ = xvfb_->display();
        cookie_ = xvfb_->cookie();
    }
    if (row.manager == Manager::None)
        return;

    dir_.emplace("exercicio1-desktop-");
    // A desktop that fails to start leaves nothing: no folder, no process.
    try {
        if (row.manager == Manager::Openbox)
            start_openbox();
        else
            start_weston();
        wait_for_window_manager();
    } catch (...) {
        stop();
        throw;
    }
}

Desktop::~Desktop()
{
    stop();
}

void Desktop::stop()
{
    keep_alive_.reset();
    if (manager_) {
        manager_->signal_group(SIGTERM);
        if (!manager_->wait_for_exit(std::chrono::seconds(5)))
            manager_->kill();
        manager_->signal_group(SIGKILL); // Xwayland and weston's helper clients
        manager_.reset();
    }
    xvfb_.reset();
    dir_.reset();
}

std::map<std::string, std::optional<std::string>> Desktop::client_env() const
{
    if (xvfb_)
        return xvfb_->client_env();
    // Xwayland as weston starts it checks no cookie (see start_weston).
    return {{"DISPLAY", display_}, {"XAUTHORITY", std::nullopt}};
}

std::string Desktop::manager_killed() const
{
    const auto status = manager_ ? manager_->poll() : std::nullopt;
    if (!status || !status->signaled)
        return "";
    return std::string(name_of(kind_)) + " died during the check, " + status->describe() + ": " + manager_->output();
}

std::string Desktop::x_server_killed() const
{
    if (!xvfb_ || x_server_killed_here_)
        return "";
    const auto status = xvfb_->process().poll();
    if (!status || !status->signaled || (status->code != SIGKILL && status->code != SIGTERM))
        return "";
    return "the desktop's Xvfb died during the check, " + status->describe();
}

void Desktop::kill_x_server()
{
    x_server_killed_here_ = true;
    if (!xvfb_)
        throw std::logic_error(std::string("the ") + name_of(kind_) + " desktop has no X server of its own");
    xvfb_->kill();
}

pid_t Desktop::x_server_pid() const
{
    if (xvfb_)
        return xvfb_->process().pid();
    // weston starts Xwayland as a child of its own.
    const auto children = children_of(manager_->pid());
    const auto xwayland =
        std::find_if(children.begin(), children.end(), [](pid_t child) { return command_of(child) == "Xwayland"; });
    return xwayland != children.end() ? *xwayland : -1;
}

void Desktop::start_openbox()
{
    Spawn spawn;
    // The system's default configuration, with no session manager to find.
    spawn.argv = {tool_path(variable::openbox, HARNESS_OPENBOX), "--sm-disable"};
    spawn.env = private_env(dir_->path());
    for (const auto &[name, value] : xvfb_->client_env())
        spawn.env[name] = value;
    manager_ = std::make_unique<ChildProcess>(spawn);
}

// weston's Xwayland takes connections on sockets that weston itself opens, and
// weston starts Xwayland with no -auth: it checks no cookie, so any local
// client may connect, as on every weston desktop. Those sockets are
// /tmp/.X11-unix/XN and the abstract one of the same name; Xwayland opens no
// TCP port. The display number is the first free one, which weston logs.
void Desktop::start_weston()
{
    const std::string runtime = dir_->path() + "/runtime";
    if (mkdir(runtime.c_str(), 0700) != 0)
        throw std::runtime_error(std::string("mkdir: ") + std::strerror(errno));
    const std::string log = dir_->path() + "/weston.log";
    Spawn spawn;
    spawn.argv = {HARNESS_WESTON,        "--backend=headless-backend.so",
                  "--use-pixman",        "--width=1280",
                  "--height=1024",       "--xwayland",
                  "--no-config",         "--idle-time=0",
                  "--socket=exercicio1", "--log=" + log};
    spawn.env = private_env(dir_->path());
    spawn.env["XDG_RUNTIME_DIR"] = runtime;
    spawn.env["DISPLAY"] = std::nullopt;
    spawn.env["XAUTHORITY"] = std::nullopt;
    spawn.death_signal = SIGTERM; // it ends its Xwayland and removes its lock
    manager_ = std::make_unique<ChildProcess>(spawn);

    const std::string mark = "xserver listening on display ";
    std::string text;
    const bool listening = wait_until(
        [&] {
            text = read_file(log);
            return text.find(mark) != std::string::npos || !manager_->running();
        },
        start_timeout);
    const auto at = text.find(mark);
    if (!listening || at == std::string::npos)
        throw std::runtime_error("weston did not start Xwayland: " + manager_->output() + text);
    const auto begin = at + mark.size();
    display_ = text.substr(begin, text.find_first_of(" \n", begin) - begin);
    // weston makes the socket writable by its own user only; a program in
    // make conform's sandbox runs as another. Xwayland takes any client
    // anyway.
    chmod(("/tmp/.X11-unix/X" + display_.substr(1)).c_str(), 0777);
}

// A window mapped before the manager runs would be left unmanaged. EWMH
// managers announce themselves with a check window named on the root.
void Desktop::wait_for_window_manager()
{
    // weston starts Xwayland on the first connection, so this one can wait.
    wait_until(
        [&] {
            try {
                keep_alive_ = std::make_unique<XClient>(display_, cookie_);
            } catch (const std::runtime_error &) {
            }
            return keep_alive_ || !manager_->running();
        },
        start_timeout);
    if (!keep_alive_)
        throw std::runtime_error("cannot open display " + display_ + ": " + manager_->output());
    // Xwayland as weston starts it lets in the local user who started it;
    // make conform's sandbox runs the program as a user of its own.
    if (row_of(kind_).manager == Manager::Weston)
        keep_alive_->allow_local_user("#" + std::to_string(sandbox_user().uid));
    const bool managing = wait_until(
        [&] {
            return !keep_alive_->cardinal_property(keep_alive_->root(), "_NET_SUPPORTING_WM_CHECK").empty() ||
                   !manager_->running();
        },
        start_timeout);
    if (!managing || !manager_->running())
        throw std::runtime_error(std::string(name_of(kind_)) + " did not start managing windows: " +
                                 manager_->output() + read_file(dir_->path() + "/weston.log"));
    if (!keep_alive_->manager_maps_windows(start_timeout))
        throw std::runtime_error(std::string(name_of(kind_)) + " announced itself but maps no window: " +
                                 manager_->output() + read_file(dir_->path() + "/weston.log"));
}

} // namespace harness
