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
    // What a session is made of: a check hands its running program, with
    // its desktop, on to the next check of its process.
    struct Parts {
        std::unique_ptr<Desktop> desktop;
        std::unique_ptr<XClient> x;
        std::unique_ptr<ChildProcess> program;
        WindowId window = 0;
        Clock::time_point launched{};
    };
    // A new desktop, and a connection to it; throws on failure. `resets`:
    // one that release_desktop() can give on.
    static Parts fresh(DesktopKind kind, bool resets = false);

    // Starts the desktop and connects to it; throws on failure.
    explicit Session(DesktopKind kind = DesktopKind::Bare) : Session(fresh(kind)) {}
    explicit Session(Parts parts);
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;
    ~Session() = default;
    // Gives up its parts: the session is left empty, for its destructor alone.
    Parts release();
    // Gives up its desktop alone, where that can be used again as new: ends
    // the program, marks the X server and closes the connection, so that
    // the server resets. Nothing where it cannot reset, or has ended. The
    // session is left empty, as by release().
    std::unique_ptr<Desktop> release_desktop();
    // The parts of a session on a desktop that release_desktop() gave, once
    // its server has reset; nothing if that has not happened within
    // `timeout` (a client of the run before is still there, say).
    static std::optional<Parts> after_reset(std::unique_ptr<Desktop> desktop, Clock::duration timeout);

    // Starts the program with the desktop's variables added to `spawn`'s,
    // and llvmpipe's one thread (LP_NUM_THREADS=1) unless it gives one, and
    // watches for the windows of it and its children; does not wait.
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
    // The program, its X server and the desktop's window manager, watched
    // for a rest of all at once: a request that the manager must grant (a
    // resize, say) is not left between them.
    RestWatch rest_watch() const;
    // Closes the window as a window manager would and waits for the end.
    std::optional<ExitStatus> close_and_wait(Clock::duration timeout = exit_timeout);

private:
    std::unique_ptr<Desktop> desktop_;
    std::unique_ptr<XClient> x_;

public:
    Desktop &desktop;
    XClient &x;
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
