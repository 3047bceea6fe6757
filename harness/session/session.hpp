// One run of a program, watched from outside: a desktop of its own, an X
// client on it, the program started there, and the waits that every caller
// needs (the checks' fixture, make conform's first look, make run's
// headless runner).
#pragma once

#include "child_process.hpp"
#include "contract.hpp"
#include "deadline.hpp"
#include "desktop.hpp"
#include "proc.hpp"
#include "x_client.hpp"

#include <functional>
#include <memory>
#include <optional>

namespace harness {

class Session {
public:
    // Starts the desktop and connects to it; throws on failure.
    explicit Session(DesktopKind kind = DesktopKind::Bare);

    // Starts the program with the desktop's variables added to `spawn`'s,
    // and watches for the windows of it and its children; does not wait.
    ChildProcess &launch(Spawn spawn);
    // Waits for the program's one window, until it comes, `timeout`
    // passes or the program ends; keeps it as `window`.
    std::optional<WindowId> find_window(Clock::duration timeout = window_timeout);
    // Reads the window until `condition` holds, or until the program rests
    // or ends (`timeout` for that): then all it drew is with the X server,
    // and once the server rests too, one more look is final. The last image
    // read; nothing if the window could never be read.
    std::optional<Image> look(const std::function<bool(const Image &)> &condition,
                              Clock::duration timeout = frame_timeout);
    // The program and its X server, watched for a rest of both at once.
    RestWatch rest_watch() const;
    // Closes the window as a window manager would and waits for the end.
    std::optional<ExitStatus> close_and_wait(Clock::duration timeout = exit_timeout);

    Desktop desktop;
    XClient x{desktop.display(), desktop.cookie()};
    std::unique_ptr<ChildProcess> program;
    WindowId window = 0;

private:
    pid_t server_pid_ = -1;
    Clock::time_point launched_{};
    // What a lost connection to the desktop says: whether its X server
    // ended or a client killed the connection, when, and what the program
    // printed.
    std::string what_was_lost() const;
};

} // namespace harness
