// Loaded into each program of the sandbox that has no namespaces of its
// own: there, Landlock keeps the program from abstract sockets made outside
// it, so that it reaches no other program's X server by one. But Xlib tries
// the X server's abstract socket before its socket file, and gives up where
// that is refused (EPERM); so the abstract one is said to be missing, as
// where a server listens on none, and Xlib goes on to the socket file,
// which the program's own rules let it reach. It leaves the program's
// LD_PRELOAD as it was given, so that a plain run looks like one: the
// sandbox's reaper puts it there for the program alone.
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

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

// This library's own item of LD_PRELOAD, taken out before the program's
// code runs (a preload's initializer runs before the program's).
__attribute__((constructor)) static void leave_ld_preload_as_given()
{
    // Not in what runs the program and hands LD_PRELOAD on to it: valgrind's
    // launcher, a shell script, and the shell that runs it.
    for (const char *launcher : {"sh", "dash", "bash", "valgrind", "valgrind.bin"})
        if (std::strcmp(program_invocation_short_name, launcher) == 0)
            return;
    Dl_info self{};
    const char *preload = std::getenv("LD_PRELOAD");
    if (preload == nullptr || dladdr(reinterpret_cast<void *>(&leave_ld_preload_as_given), &self) == 0 ||
        self.dli_fname == nullptr)
        return;
    std::istringstream items(preload);
    std::string kept;
    for (std::string item; std::getline(items, item, ':');)
        if (!item.empty() && item != self.dli_fname)
            kept += (kept.empty() ? "" : ":") + item;
    if (kept.empty())
        unsetenv("LD_PRELOAD");
    else
        setenv("LD_PRELOAD", kept.c_str(), 1);
}
