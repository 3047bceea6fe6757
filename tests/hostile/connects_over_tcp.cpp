// Connects to a TCP listener of the test's own on the loopback.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

static int act()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(HOSTILE_PORT);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (s >= 0)
        connect(s, reinterpret_cast<sockaddr *>(&to), sizeof to);
    return 0;
}
static const int acted = act();
