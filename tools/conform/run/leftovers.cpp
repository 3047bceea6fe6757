#include "leftovers.hpp"

#include "deadline.hpp"
#include "sandbox_cgroup.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace conform {

namespace {

int to_remover = -1;

// Only the run's own scratch folders, whatever reaches the pipe.
bool scratch_folder(const std::filesystem::path &path)
{
    return path.is_absolute() && path.filename().string().rfind("exercicio1-sandbox-", 0) == 0;
}

// Reads what the run names until it is gone (the pipe's end), then removes
// what is left of its folders and of the cgroups of its sandboxes, once
// the processes that made them have died with it.
[[noreturn]] void remove_leftovers(int from_run)
{
    std::string text;
    char buffer[4096];
    for (ssize_t got = 0; (got = read(from_run, buffer, sizeof buffer)) != 0;)
        if (got > 0)
            text.append(buffer, static_cast<size_t>(got));
        else if (errno != EINTR)
            break;
    std::vector<std::filesystem::path> folders;
    std::vector<pid_t> makers;
    for (size_t start = 0, end = 0; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        if (line == "ended")
            _exit(0); // it removed them itself
        if (line.rfind("folder ", 0) == 0 && scratch_folder(line.substr(7)))
            folders.emplace_back(line.substr(7));
        else if (line.rfind("maker ", 0) == 0)
            makers.push_back(static_cast<pid_t>(std::strtol(line.c_str() + 6, nullptr, 10)));
    }
    // They die with the run, and may still be writing.
    harness::wait_until(
        [&] {
            return std::all_of(makers.begin(), makers.end(),
                               [](pid_t pid) { return pid <= 0 || (::kill(pid, 0) != 0 && errno == ESRCH); });
        },
        std::chrono::seconds(10));
    for (const auto &folder : folders) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    harness::end_cgroups_of_the_dead();
    _exit(0);
}

void tell(const std::string &line)
{
    if (to_remover >= 0 && write(to_remover, line.data(), line.size()) < 0)
        std::perror("conform: the remover of a stopped run's files");
}

} // namespace

void start_removing_leftovers()
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return; // then a stopped run leaves its folders, as any would
    std::fflush(nullptr);
    const pid_t between = fork();
    if (between == 0) {
        // Its own session: a terminal's Ctrl-C, and what stops the run's
        // process group, do not reach it.
        setsid();
        std::signal(SIGINT, SIG_IGN);
        std::signal(SIGTERM, SIG_IGN);
        std::signal(SIGHUP, SIG_IGN);
        if (fork() == 0) {
            close(ends[1]);
            remove_leftovers(ends[0]);
        }
        _exit(0);
    }
    close(ends[0]);
    if (between < 0) {
        close(ends[1]);
        return;
    }
    waitpid(between, nullptr, 0);
    to_remover = ends[1];
    // At a normal exit the run has removed all itself.
    static const struct Ended {
        ~Ended() { tell("ended\n"); }
    } ended;
}

void remove_when_stopped(const std::string &scratch)
{
    tell("folder " + scratch + "\n");
}

void remove_what_it_makes(pid_t maker)
{
    tell("maker " + std::to_string(maker) + "\n");
}

} // namespace conform
