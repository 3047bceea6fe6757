// Loaded into each program of the sandbox that has no namespaces of its
// own: there, Landlock keeps the program from abstract sockets made outside
// it, so that it reaches no other program's X server by one. But Xlib tries
// the X server's abstract socket before its socket file, and gives up where
// that is refused (EPERM); so the abstract one is said to be missing, as
// where a server listens on none, and Xlib goes on to the socket file,
// which the program's own rules let it reach.
#include <cerrno>
#include <cstddef>
#include <cstring>

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the C library names them __fd, ...
extern "C" int connect(int fd, const sockaddr *address, socklen_t length)
{
    using Connect = int (*)(int, const sockaddr *, socklen_t);
    static const auto real = reinterpret_cast<Connect>(dlsym(RTLD_NEXT, "connect"));
    static const char x_sockets[] = "/tmp/.X11-unix/";
    const auto *unix_address = reinterpret_cast<const sockaddr_un *>(address);
    const size_t name = offsetof(sockaddr_un, sun_path) + 1;
    if (address != nullptr && address->sa_family == AF_UNIX && length >= name + sizeof x_sockets - 1 &&
        unix_address->sun_path[0] == '\0' &&
        std::memcmp(unix_address->sun_path + 1, x_sockets, sizeof x_sockets - 1) == 0) {
        errno = ECONNREFUSED;
        return -1;
    }
    return real(fd, address, length);
}
