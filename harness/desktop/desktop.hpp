// The desktop a test runs the program on, private to that test: a bare X
// server, the same server with a stacking window manager, or a Wayland
// compositor that runs X programs through Xwayland.
#pragma once

#include "child_process.hpp"
#include "contract.hpp"
#include "posix.hpp"
#include "x_client.hpp"
#include "xvfb_server.hpp"

#include <memory>
#include <string>

namespace harness {

class Desktop {
public:
    // Starts the desktop and waits until it manages windows; throws on
    // failure. `resets`: a bare server resets once its last client has gone.
    explicit Desktop(DesktopKind kind, bool resets = false);
    ~Desktop();
    Desktop(const Desktop &) = delete;
    Desktop &operator=(const Desktop &) = delete;

    const std::string &display() const { return display_; }
    // The X server's cookie (raw bytes); empty where the server takes none.
    const std::string &cookie() const { return cookie_; }
    // The variables a client needs to reach the X server.
    std::map<std::string, std::optional<std::string>> client_env() const;
    // Kills the X server, as a crash would; only the bare and openbox
    // desktops have one of their own to kill.
    void kill_x_server();
    // The X server's process ID, whichever desktop: weston's Xwayland too.
    pid_t x_server_pid() const;
    // The window manager's (openbox, or weston, whose own X window manager
    // places Xwayland's windows); -1 on a bare server.
    pid_t manager_pid() const { return manager_ ? manager_->pid() : -1; }
    // Why its window manager is gone, where a signal ended it while the
    // desktop ran (the kernel's out-of-memory killer, say): the machine's
    // trouble. "" while it runs, or where it ended of itself, as when a
    // client closes its X connection, which a program can do.
    std::string manager_killed() const;
    // The same of its Xvfb: ended by a signal from outside (SIGKILL or
    // SIGTERM, as from the kernel or an operator), and not by
    // kill_x_server(). A crash is not counted: a client's request can
    // crash a server.
    std::string x_server_killed() const;
    // Whether the desktop is as new once its X server has reset: a bare
    // server, with no window manager that would outlive the reset.
    bool resets() const { return xvfb_ && resets_ && !manager_; }

private:
    void stop();
    void start_openbox();
    void start_weston();
    void wait_for_window_manager();

    DesktopKind kind_;
    bool resets_;
    std::optional<TempFolder> dir_; // private files: configuration, runtime dir, logs
    std::unique_ptr<XvfbServer> xvfb_;
    std::unique_ptr<ChildProcess> manager_; // openbox or weston
    bool x_server_killed_here_ = false;     // by kill_x_server()
    std::string display_;
    std::string cookie_;
    std::unique_ptr<XClient> keep_alive_; // Xwayland leaves with its last client
};

} // namespace harness
