// The X servers the tests and `make run` start are private: a client needs
// the server's own cookie, and nothing listens on TCP.

#include "x_client.hpp"
#include "xvfb_server.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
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
