#include "xvfb_server.hpp"

#include "deadline.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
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

} // namespace

XvfbServer::XvfbServer(bool shared_memory, int width, int height) : cookie_(random_bytes(16))
{
    char dir[] = "/tmp/exercicio1-xvfb-XXXXXX";
    if (mkdtemp(dir) == nullptr)
        throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
    dir_ = dir;
    authority_file_ = dir_ + "/Xauthority";
    {
        std::ofstream out(authority_file_, std::ios::binary);
        out << authority_entry(cookie_);
        if (!out.flush())
            throw std::runtime_error("cannot write " + authority_file_);
    }

    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    Spawn spawn;
    spawn.argv = {
        HARNESS_XVFB, "-displayfd", "3",       "-auth", authority_file_,
        "-nolisten",  "tcp",        "-screen", "0",     std::to_string(width) + "x" + std::to_string(height) + "x24",
        "-wr",        "-noreset"};
    if (!shared_memory)
        spawn.argv.insert(spawn.argv.end(), {"-extension", "MIT-SHM"});
    spawn.pass_fd = ready[1];
    process_ = std::make_unique<ChildProcess>(spawn);
    close(ready[1]);

    // Xvfb writes its display number to the descriptor once it listens.
    std::string number;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (number.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd pfd{ready[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&pfd, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buffer[32];
        const ssize_t n = read(ready[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        number.append(buffer, static_cast<size_t>(n));
    }
    close(ready[0]);
    if (number.find('\n') == std::string::npos)
        throw std::runtime_error("Xvfb did not start: " + process_->stderr_text());
    display_ = ":" + number.substr(0, number.find('\n'));
}

XvfbServer::~XvfbServer()
{
    process_->signal(SIGTERM);
    if (!process_->wait_for_exit(std::chrono::seconds(5)))
        kill();
    unlink(authority_file_.c_str());
    rmdir(dir_.c_str());
}

void XvfbServer::kill()
{
    process_->kill();
    remove_leftovers();
}

// A server that was killed leaves its lock and socket behind. Another server
// (weston's Xwayland, say) that finds the lock stale unlinks the socket of
// whichever server has taken the number since, so they go at once.
void XvfbServer::remove_leftovers()
{
    const std::string number = display_.substr(1);
    const std::string lock = "/tmp/.X" + number + "-lock";
    std::ifstream in(lock);
    pid_t owner = 0;
    if (in >> owner && owner == process_->pid()) {
        unlink(("/tmp/.X11-unix/X" + number).c_str());
        unlink(lock.c_str());
    }
}

std::map<std::string, std::optional<std::string>> XvfbServer::client_env() const
{
    return {{"DISPLAY", display_}, {"XAUTHORITY", authority_file_}};
}

} // namespace harness
