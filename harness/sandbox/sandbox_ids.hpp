// Users of their own for the submissions that one run of make conform
// checks as root: each submission's builds and programs run as an id that
// no other submission, and no other run on the machine, has. A program can
// then signal, and reach through /proc or its files, only its own.
#pragma once

#include "posix.hpp"

#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace harness {

// The ids kept for the checker: no account has them (/etc/passwd need
// name none), above the ranges that useradd and container tools hand out.
inline constexpr uid_t sandbox_id_first = 0x70000000;
inline constexpr uid_t sandbox_id_count = 0x10000;

// Takes ids that no other process of this machine holds, for as long as
// this object lives: each is held by a lock on a file of its own name, in a
// folder of root's alone, which the kernel frees when the process ends,
// however it ends. As root only.
class SandboxIds {
public:
    SandboxIds() = default;
    ~SandboxIds();
    SandboxIds(const SandboxIds &) = delete;
    SandboxIds &operator=(const SandboxIds &) = delete;

    // Throws where every id is held.
    uid_t take();

private:
    std::vector<std::pair<Descriptor, std::string>> held_; // each lock, and its file
};

} // namespace harness
