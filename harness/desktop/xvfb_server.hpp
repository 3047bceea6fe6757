// A private X server for one test or one headless run: its own display
// number, an auth cookie of its own, no TCP, and a white root so that a
// window that was never painted stands out. With `resets`, once its last
// client has gone it resets, as X servers do by default: every window,
// property, grab and setting that clients left goes with them, so that the
// server can serve the next run as a new one. Else it never resets: a reset
// runs xkbcomp again, which fails where a program has used up the user's
// tasks, and the server with it.
#pragma once

#include "child_process.hpp"
#include "posix.hpp"

#include <memory>
#include <string>

namespace harness {

class XvfbServer {
public:
    // Starts Xvfb and waits until it takes connections; throws on failure.
    // `shared_memory` false leaves out the MIT-SHM extension.
    explicit XvfbServer(bool shared_memory = true, bool resets = false, int width = 1280, int height = 1024);
    ~XvfbServer();
    XvfbServer(const XvfbServer &) = delete;
    XvfbServer &operator=(const XvfbServer &) = delete;

    const std::string &display() const { return display_; }
    const std::string &cookie() const { return cookie_; }
    ChildProcess &process() { return *process_; }
    // Kills it outright, as a crash would, and removes the lock and socket
    // that it leaves: another server of the machine would take its number.
    void kill();

    // The variables a client needs to reach this server.
    std::map<std::string, std::optional<std::string>> client_env() const;

private:
    void remove_leftovers();
    TempFolder dir_{"exercicio1-xvfb-"};
    std::string cookie_; // 16 raw bytes
    std::string authority_file_;
    std::string display_;
    std::unique_ptr<ChildProcess> process_;
};

} // namespace harness
