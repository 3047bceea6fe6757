#include "xvfb_server.hpp"

#include "contract.hpp"
#include "deadline.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#ifndef HARNESS_XVFB
#define HARNESS_XVFB "Xvfb"
#endif

namespace harness {

namespace {

std::string random_bytes(size_t n)
{
    std::ifstream urandom("/dev/urandom", std::ios::binary);
    std::string bytes(n, '\0');
    if (!urandom.read(bytes.data(), static_cast<std::streamsize>(n)))
        throw std::runtime_error("cannot read /dev/urandom");
    return bytes;
}

void put_counted(std::string &out, const std::string &field)
{
    out.push_back(static_cast<char>((field.size() >> 8) & 0xff));
    out.push_back(static_cast<char>(field.size() & 0xff));
    out += field;
}

// One Xauthority entry of family Wild with no display number: it matches
// whatever display number the server picks, which is only known once it runs.
std::string authority_entry(const std::string &cookie)
{
    std::string entry = "\xff\xff";
    put_counted(entry, "");
    put_counted(entry, "");
    put_counted(entry, "MIT-MAGIC-COOKIE-1");
    put_counted(entry, cookie);
    return entry;
}

// The folder of the servers' sockets. Xvfb makes it when it is missing, as
// on a fresh machine; but servers that start at once race to make it, and
// each that loses listens on no socket of the folder. So it is made here
// first, as X servers make it: open to all, sticky.
void make_socket_folder()
{
    const char *folder = "/tmp/.X11-unix";
    if (mkdir(folder, 01777) == 0)
        chmod(folder, 01777); // past the umask
}

// A server that was killed leaves its lock and socket behind. Another server
// (weston's Xwayland, say) that finds the lock stale unlinks the socket of
// whichever server has taken the number since, so they go at once.
void remove_leftovers_of(int number, pid_t server)
{
    const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
    std::ifstream in(lock);
    pid_t owner = 0;
    if (in >> owner && owner == server) {
        unlink(("/tmp/.X11-unix/X" + std::to_string(number)).c_str());
        unlink(lock.c_str());
    }
}

// Whether the server on `number` is ready: its lock is its own and its
// socket takes a connection.
bool server_ready(int number, pid_t server)
{
    std::ifstream lock("/tmp/.X" + std::to_string(number) + "-lock");
    pid_t owner = 0;
    if (!(lock >> owner) || owner != server)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "/tmp/.X11-unix/X%d", number);
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool listening = s >= 0 && connect(s, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    if (s >= 0)
        close(s);
    return listening;
}

// Xvfb on `number`, or the stand-in that the contract's variable names.
Spawn xvfb_spawn(int number, const std::string &authority_file, int width, int height, bool resets, bool shared_memory)
{
    Spawn spawn;
    spawn.argv = {tool_path(variable::xvfb, HARNESS_XVFB),
                  ":" + std::to_string(number),
                  "-auth",
                  authority_file,
                  "-nolisten",
                  "tcp",
                  "-screen",
                  "0",
                  std::to_string(width) + "x" + std::to_string(height) + "x24",
                  "-wr"};
    if (!resets)
        spawn.argv.emplace_back("-noreset");
    if (!shared_memory)
        spawn.argv.insert(spawn.argv.end(), {"-extension", "MIT-SHM"});
    spawn.death_signal = SIGTERM;
    return spawn;
}

} // namespace

XvfbServer::XvfbServer(bool shared_memory, bool resets, int width, int height)
    : cookie_(random_bytes(16)), authority_file_(dir_.path() + "/Xauthority")
{
    // A server that fails to start leaves nothing behind: the members that
    // own the folder, the cookie and the process end with the throw.
    {
        std::ofstream out(authority_file_, std::ios::binary);
        out << authority_entry(cookie_);
        if (!out.flush())
            throw std::runtime_error("cannot write " + authority_file_);
    }

    // Xvfb writes no lock file when it picks its own number (-displayfd);
    // weston's Xwayland, which goes by lock files, then takes the same number
    // and unlinks Xvfb's socket. So the number is picked here, above those
    // weston starts from, and Xvfb writes its lock. It is ready once the
    // lock is its own and its socket takes a connection; a number already
    // taken makes it exit, and the next is tried.
    constexpr int first_display = 100, displays = 900;
    make_socket_folder();
    // A loaded machine can hold a server back past any one deadline: one
    // that is slow to start is stopped and tried anew, a few times, each
    // given twice as long, before it is said not to start.
    constexpr int most_slow_starts = 3, most_failed_starts = 3;
    auto deadline = std::chrono::seconds(10);
    int slow_starts = 0, failed_starts = 0;
    const int start = static_cast<int>(getpid()) % displays;
    for (int attempt = 0; attempt < displays && display_.empty(); ++attempt) {
        const int number = first_display + (start + attempt) % displays;
        process_ =
            std::make_unique<ChildProcess>(xvfb_spawn(number, authority_file_, width, height, resets, shared_memory));
        if (wait_until([&] { return server_ready(number, process_->pid()) || !process_->running(); }, deadline) &&
            process_->running()) {
            display_ = ":" + std::to_string(number);
        } else if (process_->running()) {
            if (++slow_starts == most_slow_starts)
                throw std::runtime_error("Xvfb did not start, " + std::to_string(slow_starts) +
                                         " times, the last within " + std::to_string(deadline.count()) +
                                         " s: " + process_->stderr_text());
            process_->kill();
            remove_leftovers_of(number, process_->pid());
            deadline *= 2;
        } else if (const std::string said = process_->stderr_text();
                   said.find("already active") == std::string::npos &&
                   said.find("already running") == std::string::npos) {
            // Gone, and not for a display taken: it will not start on any.
            if (++failed_starts == most_failed_starts)
                throw std::runtime_error("Xvfb did not start, " + std::to_string(failed_starts) + " times: " + said);
        }
    }
    if (display_.empty())
        throw std::runtime_error("Xvfb found no free display: " + process_->stderr_text());
}

XvfbServer::~XvfbServer()
{
    process_->signal(SIGTERM);
    if (!process_->wait_for_exit(std::chrono::seconds(5)))
        kill();
}

void XvfbServer::kill()
{
    process_->kill();
    remove_leftovers();
}

void XvfbServer::remove_leftovers()
{
    remove_leftovers_of(std::stoi(display_.substr(1)), process_->pid());
}

std::map<std::string, std::optional<std::string>> XvfbServer::client_env() const
{
    return {{"DISPLAY", display_}, {"XAUTHORITY", authority_file_}};
}

} // namespace harness
