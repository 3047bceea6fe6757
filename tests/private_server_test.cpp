// The X servers the tests and `make run` start are private: a client needs
// the server's own cookie, and nothing listens on TCP. Many start at once,
// as a class's first looks do, even on a machine that has run none before.

#include "x_client.hpp"
#include "xvfb_server.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace harness;

TEST(PrivateServer, TakesAClientWithItsCookieOnly)
{
    XvfbServer server;
    EXPECT_NO_THROW(XClient(server.display(), server.cookie()));
    std::string wrong = server.cookie();
    wrong[0] = static_cast<char>(wrong[0] ^ 1);
    EXPECT_THROW(XClient(server.display(), wrong), std::runtime_error);
}

TEST(PrivateServer, ListensOnNoTcpPort)
{
    XvfbServer server;
    const int number = std::stoi(server.display().substr(1));
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(6000 + number));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_NE(connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0)
        << "something listens on TCP port " << 6000 + number;
    close(fd);
}

// Starts `servers` at once, each in a process of its own, held back by a
// gate until all are there; returns how many did not start.
static int failures_of_servers_at_once(int servers)
{
    int gate[2];
    if (pipe(gate) != 0)
        return servers;
    std::vector<pid_t> starters;
    for (int i = 0; i < servers; ++i) {
        const pid_t starter = fork();
        if (starter == 0) {
            close(gate[1]);
            char byte = 0;
            (void)read(gate[0], &byte, 1); // until the gate opens
            try {
                const XvfbServer server; // started is ready: its socket took a connection
                _exit(0);
            } catch (const std::exception &e) {
                std::fprintf(stderr, "%s\n", e.what());
                _exit(1);
            }
        }
        starters.push_back(starter);
    }
    close(gate[0]);
    close(gate[1]);
    int failed = 0;
    for (const pid_t starter : starters) {
        int status = 0;
        failed += waitpid(starter, &status, 0) != starter || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ? 1 : 0;
    }
    return failed;
}

// A fresh machine has no /tmp/.X11-unix until a server makes it, and
// servers that start at once race to make it: each that loses listens on
// no socket there. Each must still start, in a /tmp of its own (a child in
// a mount namespace of its own, as root), round after round.
TEST(PrivateServer, ManyStartAtOnceWhereNoneRanBefore)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a /tmp of its own needs root";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            std::perror("a mount namespace of its own");
            _exit(2);
        }
        constexpr int rounds = 8, servers = 15;
        int failed = 0;
        for (int round = 0; round < rounds; ++round) {
            if (mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") != 0) {
                std::perror("a /tmp of its own");
                _exit(2);
            }
            failed += failures_of_servers_at_once(servers);
            umount2("/tmp", MNT_DETACH);
        }
        std::fprintf(stderr, "%d of %d did not start\n", failed, rounds * servers);
        _exit(failed == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}
