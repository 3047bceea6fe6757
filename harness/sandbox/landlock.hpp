// Landlock, the kernel's access control that any process may put on
// itself and all it starts: files only beneath the folders and files
// allowed, no TCP, no signal to a process outside, no abstract socket
// made outside, and no socket file but those allowed. Debian 12's headers
// know only its first two versions, so the rest is spelled out here, as
// the kernel defines it; a kernel of an older version enforces what it
// knows.
#pragma once

#include <string>
#include <vector>

namespace harness {

// The version that this kernel offers; 0 where it has none.
int landlock_abi();
// The first version that keeps signals in: before it, a class run under
// Landlock alone is refused.
inline constexpr int landlock_with_signals = 6;

struct LandlockRules {
    std::vector<std::string> read;    // and run: folders or files
    std::vector<std::string> list;    // folders whose names alone may be read, beneath
    std::vector<std::string> write;   // and make and remove, beneath: folders or files
    std::vector<std::string> connect; // UNIX socket files it may connect to (version 9)
    std::vector<int> write_fds;       // files already open, such as a tool's report
};

// As they pass to the reaper in a file of their own, and back: one path
// after another, each after its kind ('r', 'l', 'w' or 'u') and before a NUL.
// (Descriptors are the reaper's to give.)
std::string encoded(const LandlockRules &rules);
LandlockRules decoded(const std::string &text);

// Puts them on this process; false, with errno, where that fails. For a
// child after fork: only system calls.
bool landlock_restrict_self(const LandlockRules &rules);

} // namespace harness
