#include "landlock.hpp"

#include <algorithm>

#include <cerrno>
#include <cstdint>

#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace harness {

namespace {

// Each version's rights, as the kernel numbers them.
constexpr std::uint64_t fs_v1 = (1ULL << 13) - 1;                              // execute .. make_sym
constexpr std::uint64_t fs_refer = 1ULL << 13;                                 // version 2
constexpr std::uint64_t fs_truncate = 1ULL << 14;                              // version 3
constexpr std::uint64_t fs_ioctl_dev = 1ULL << 15;                             // version 5
constexpr std::uint64_t fs_resolve_unix = 1ULL << 16;                          // version 9
constexpr std::uint64_t net_bind_tcp = 1ULL << 0, net_connect_tcp = 1ULL << 1; // version 4
constexpr std::uint64_t scope_abstract_unix_socket = 1ULL << 0;                // version 6
constexpr std::uint64_t scope_signal = 1ULL << 1;                              // version 6

constexpr std::uint64_t file_read = LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_READ_FILE;
constexpr std::uint64_t file_write = LANDLOCK_ACCESS_FS_WRITE_FILE | fs_truncate;

// The attribute of the newest version used, of which an older kernel
// reads the first fields.
struct RulesetAttr {
    std::uint64_t handled_access_fs;
    std::uint64_t handled_access_net;
    std::uint64_t scoped;
};

struct PathBeneathAttr {
    std::uint64_t allowed_access;
    std::int32_t parent_fd;
} __attribute__((packed));

std::uint64_t fs_rights(int abi)
{
    std::uint64_t rights = fs_v1;
    if (abi >= 2)
        rights |= fs_refer;
    if (abi >= 3)
        rights |= fs_truncate;
    if (abi >= 5)
        rights |= fs_ioctl_dev;
    if (abi >= 9)
        rights |= fs_resolve_unix;
    return rights;
}

bool allow(int ruleset, int fd, std::uint64_t access, std::uint64_t handled)
{
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return false;
    // A file takes only a file's rights.
    if (!S_ISDIR(st.st_mode))
        access &= file_read | file_write | fs_ioctl_dev | fs_resolve_unix;
    const PathBeneathAttr rule{access & handled, fd};
    return syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) == 0;
}

bool allow_path(int ruleset, const std::string &path, std::uint64_t access, std::uint64_t handled)
{
    // O_PATH only locates the file, so it works without permission to read it.
    const int fd = open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT; // what is not there need not be allowed
    const bool added = allow(ruleset, fd, access, handled);
    close(fd);
    return added;
}

} // namespace

int landlock_abi()
{
    const long abi = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return abi > 0 ? static_cast<int>(abi) : 0;
}

std::string encoded(const LandlockRules &rules)
{
    std::string text;
    for (const auto &[kind, paths] :
         {std::pair{'r', &rules.read}, {'l', &rules.list}, {'w', &rules.write}, {'u', &rules.connect}})
        for (const auto &path : *paths)
            text += kind + path + '\0';
    return text;
}

LandlockRules decoded(const std::string &text)
{
    LandlockRules rules;
    for (size_t at = 0; at < text.size();) {
        const auto end = std::min(text.find('\0', at), text.size());
        const std::string item = text.substr(at, end - at);
        if (item.size() > 1)
            (item[0] == 'w'   ? rules.write
             : item[0] == 'l' ? rules.list
             : item[0] == 'u' ? rules.connect
                              : rules.read)
                .push_back(item.substr(1));
        at = end + 1;
    }
    return rules;
}

bool landlock_restrict_self(const LandlockRules &rules)
{
    const int abi = landlock_abi();
    if (abi == 0) {
        errno = ENOSYS;
        return false;
    }
    const std::uint64_t handled = fs_rights(abi);
    RulesetAttr attr{handled, abi >= 4 ? net_bind_tcp | net_connect_tcp : 0,
                     abi >= 6 ? scope_signal | scope_abstract_unix_socket : 0};
    const size_t size = abi >= 6 ? sizeof attr : abi >= 4 ? 2 * sizeof(std::uint64_t) : sizeof(std::uint64_t);
    const int ruleset = static_cast<int>(syscall(SYS_landlock_create_ruleset, &attr, size, 0));
    if (ruleset < 0)
        return false;
    const std::uint64_t read = file_read | LANDLOCK_ACCESS_FS_READ_DIR;
    bool added = true;
    for (const auto &path : rules.read)
        added = added && allow_path(ruleset, path, read, handled);
    for (const auto &path : rules.list)
        added = added && allow_path(ruleset, path, LANDLOCK_ACCESS_FS_READ_DIR, handled);
    for (const auto &path : rules.write)
        added = added && allow_path(ruleset, path, handled & ~fs_resolve_unix, handled);
    for (const auto &path : rules.connect)
        added = added && allow_path(ruleset, path, fs_resolve_unix, handled);
    // A pipe or a socket is no file to Landlock: it stays writable.
    for (const int fd : rules.write_fds) {
        struct stat st {};
        if (fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
            added = added && allow(ruleset, fd, file_read | file_write, handled);
    }
    const bool restricted =
        added && prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
    const int error = errno;
    close(ruleset);
    errno = error;
    return restricted;
}

} // namespace harness
