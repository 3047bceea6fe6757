#include "sandbox_ids.hpp"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace harness {

uid_t SandboxIds::take()
{
    // From where the process id points, so that runs at once rarely try
    // the same ids first.
    const uid_t start = static_cast<uid_t>(getpid()) % sandbox_id_count;
    for (uid_t i = 0; i < sandbox_id_count; ++i) {
        const uid_t id = sandbox_id_first + (start + i) % sandbox_id_count;
        Descriptor socket_fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (socket_fd.get() < 0)
            throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string name = "exercicio1-sandbox-id-" + std::to_string(id);
        // Abstract: the name starts with a NUL, and no file is made.
        std::memcpy(address.sun_path + 1, name.data(), name.size());
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        if (bind(socket_fd.get(), reinterpret_cast<const sockaddr *>(&address), length) == 0) {
            held_.push_back(std::move(socket_fd));
            return id;
        }
        if (errno != EADDRINUSE)
            throw std::runtime_error(std::string("cannot hold a sandbox id: ") + std::strerror(errno));
    }
    throw std::runtime_error("every id kept for the sandbox is held by another run");
}

} // namespace harness
