#include "session.hpp"

#include "deadline.hpp"
#include "printable.hpp"
#include "proc.hpp"
#include "translation.hpp"

namespace harness {

constexpr auto unwatched_change = std::chrono::milliseconds(250);

Session::Parts Session::fresh(DesktopKind kind, bool resets)
{
    Parts parts;
    parts.desktop = std::make_unique<Desktop>(kind, resets);
    parts.x = std::make_unique<XClient>(parts.desktop->display(), parts.desktop->cookie());
    return parts;
}

Session::Session(Parts parts)
    : desktop_(std::move(parts.desktop)), x_(std::move(parts.x)), desktop(*desktop_), x(*x_),
      program(std::move(parts.program)), window(parts.window), server_pid_(desktop.x_server_pid()),
      launched_(parts.launched)
{
    x.describe_loss_by([this] { return what_was_lost(); });
}

Session::Parts Session::release()
{
    x.describe_loss_by({});
    return {std::move(desktop_), std::move(x_), std::move(program), window, launched_};
}

std::unique_ptr<Desktop> Session::release_desktop()
{
    const char state = server_pid_ > 0 ? state_of(server_pid_) : '\0';
    if (!desktop.resets() || x.lost() || state == 0 || state == 'Z')
        return nullptr;
    Parts parts = release();
    parts.program.reset();
    try {
        parts.x->mark_as_used();
    } catch (const ConnectionLost &) {
        return nullptr;
    }
    parts.x.reset();
    return std::move(parts.desktop);
}

std::optional<Session::Parts> Session::after_reset(std::unique_ptr<Desktop> desktop, Clock::duration timeout)
{
    // A connection taken before the reset keeps the mark, and holds the
    // server back from resetting until it closes.
    std::unique_ptr<XClient> x;
    wait_until(
        [&] {
            try {
                auto client = std::make_unique<XClient>(desktop->display(), desktop->cookie());
                if (!client->marked_as_used())
                    x = std::move(client);
            } catch (const std::runtime_error &) {
            }
            return x != nullptr;
        },
        timeout);
    if (!x)
        return std::nullopt;
    Parts parts;
    parts.desktop = std::move(desktop);
    parts.x = std::move(x);
    return parts;
}

std::string Session::what_was_lost() const
{
    // A crashing server closes its connections before it ends.
    const bool server_ended = wait_until(
        [&] {
            const char state = server_pid_ > 0 ? state_of(server_pid_) : '\0';
            return state == 0 || state == 'Z';
        },
        std::chrono::seconds(2));
    std::string when = _("before the program started");
    if (program)
        when = format(_("%s s after the program started"),
                      decimal(std::chrono::duration<double>(Clock::now() - launched_).count(), 1).c_str());
    std::string text =
        server_ended ? format(_("the desktop's X server ended, %s"), when.c_str())
                     : format(_("the X server closed the check's connection to it, %s, as when a client kills it"),
                              when.c_str());
    if (program && !program->output().empty())
        text += format(_("; the program printed %s"), quoted(program->output()).c_str());
    return text;
}

ChildProcess &Session::launch(Spawn spawn)
{
    for (const auto &[name, value] : desktop.client_env())
        spawn.env[name] = value;
    // llvmpipe draws with one thread: by default it starts one a core and
    // wakes them all for each frame, which costs more than a clear and
    // three points take to draw. The pixels are the same, and every run
    // gets it, so that none can be told from another by it.
    spawn.env.emplace("LP_NUM_THREADS", "1");
    program = std::make_unique<ChildProcess>(spawn);
    launched_ = Clock::now();
    x.owned_by(program->pid());
    return *program;
}

std::optional<WindowId> Session::find_window(Clock::duration timeout)
{
    const auto found = x.wait_for_client_window(timeout, [&] { return !program->running(); });
    if (found)
        window = *found;
    return found;
}

std::optional<Image> Session::look(const std::function<bool(const Image &)> &condition, Clock::duration timeout)
{
    // A program that never rests gets the whole time to draw.
    // The window is read again once drawn in, and every quarter second
    // anyway: a map or a resize need draw nothing.
    std::optional<Image> last;
    RestWatch watch = rest_watch();
    bool met = false, shown = false;
    auto read_at = Clock::now();
    wait_until(
        [&] {
            if (x.take_damage(window) || !shown || Clock::now() - read_at > unwatched_change) {
                auto image = x.capture(window); // a round trip, and only while the window is shown
                read_at = Clock::now();
                shown = image.has_value();
                if (shown)
                    last = std::move(image);
                met = last && condition(*last);
            }
            return met || !program->running() || (shown && watch.rests());
        },
        timeout);
    if (met || !last)
        return last;
    // No request of ours in between: once the server rests, it has drawn
    // all that the program sent.
    RestWatch settled = program->running() ? rest_watch() : RestWatch(desktop.x_server_pid());
    wait_until([&] { return settled.rests(); }, settle_timeout);
    if (auto image = x.capture(window))
        last = std::move(image);
    return last;
}

RestWatch Session::rest_watch() const
{
    return RestWatch({program ? program->pid() : 0, desktop.x_server_pid(), desktop.manager_pid()});
}

std::optional<ExitStatus> Session::close_and_wait(Clock::duration timeout)
{
    x.request_close(window);
    return program->wait_for_exit(timeout);
}

} // namespace harness
