#include "sandbox_seccomp.hpp"

#include "child_process.hpp"

#include <seccomp.h>

#include <cerrno>
#include <stdexcept>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

namespace harness {

// Sockets of AF_UNIX only, and none of the calls that reach the kernel's
// larger surfaces or other processes. Calls of other ABIs are killed
// (libseccomp's default for architectures that a filter does not name).
int seccomp_filter()
{
    scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_ALLOW);
    if (ctx == nullptr)
        throw std::runtime_error("seccomp_init failed");
    const int refused[] = {SCMP_SYS(ptrace),
                           SCMP_SYS(process_vm_readv),
                           SCMP_SYS(process_vm_writev),
                           SCMP_SYS(unshare),
                           SCMP_SYS(setns),
                           SCMP_SYS(mount),
                           SCMP_SYS(umount2),
                           SCMP_SYS(pivot_root),
                           SCMP_SYS(bpf),
                           SCMP_SYS(io_uring_setup),
                           SCMP_SYS(io_uring_enter),
                           SCMP_SYS(io_uring_register),
                           SCMP_SYS(keyctl),
                           SCMP_SYS(add_key),
                           SCMP_SYS(request_key),
                           SCMP_SYS(perf_event_open)};
    int rc = 0;
    for (const int call : refused)
        rc |= seccomp_rule_add(ctx, SCMP_ACT_ERRNO(EPERM), call, 0);
    // (SCMP_A0 is a C compound literal, which C++ compilers need not take.)
    scmp_arg_cmp not_unix{};
    not_unix.arg = 0;
    not_unix.op = SCMP_CMP_NE;
    not_unix.datum_a = AF_UNIX;
    for (const int call : {SCMP_SYS(socket), SCMP_SYS(socketpair)})
        rc |= seccomp_rule_add(ctx, SCMP_ACT_ERRNO(EAFNOSUPPORT), call, 1, not_unix);
    // SysV IPC: where no namespace is the sandbox's own, one user's
    // segments, queues and semaphores are open to each of its programs (a
    // classmate's frames among them), and they outlive the run. Mesa then
    // draws through the X protocol, without MIT-SHM.
    for (const int call : {SCMP_SYS(shmget), SCMP_SYS(shmat), SCMP_SYS(shmctl), SCMP_SYS(shmdt), SCMP_SYS(msgget),
                           SCMP_SYS(msgsnd), SCMP_SYS(msgrcv), SCMP_SYS(msgctl), SCMP_SYS(semget), SCMP_SYS(semop),
                           SCMP_SYS(semtimedop), SCMP_SYS(semctl)})
        rc |= seccomp_rule_add(ctx, SCMP_ACT_ERRNO(ENOSYS), call, 0);
    // Shared memory that no folder's size bounds and, where no cgroup
    // holds the sandbox, no limit counts: memory files and shared anonymous
    // mappings, which the program needs for nothing.
    rc |= seccomp_rule_add(ctx, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(memfd_create), 0);
    scmp_arg_cmp shared_anonymous{};
    shared_anonymous.arg = 3;
    shared_anonymous.op = SCMP_CMP_MASKED_EQ;
    shared_anonymous.datum_a = MAP_SHARED | MAP_ANONYMOUS;
    shared_anonymous.datum_b = MAP_SHARED | MAP_ANONYMOUS;
    rc |= seccomp_rule_add(ctx, SCMP_ACT_ERRNO(ENOMEM), SCMP_SYS(mmap), 1, shared_anonymous);
    // A tool's report stream, at its number: the tool copies it once to a
    // number of its own and writes there; the program may neither write to
    // it nor copy it (tool_report.hpp), nor take the tool's copy by pidfd.
    // valgrind keeps the last 12 numbers below the limit of open files,
    // which the report's number ends, and lets its program have none of
    // them: copies there are its own.
    constexpr auto tools_own = static_cast<scmp_datum_t>(tool_report_descriptor + 1 - 12);
    scmp_arg_cmp report{};
    report.arg = 0;
    report.op = SCMP_CMP_EQ;
    report.datum_a = static_cast<scmp_datum_t>(tool_report_descriptor);
    for (const int call : {SCMP_SYS(write), SCMP_SYS(writev), SCMP_SYS(pwrite64), SCMP_SYS(pwritev), SCMP_SYS(pwritev2),
                           SCMP_SYS(sendto), SCMP_SYS(sendmsg), SCMP_SYS(sendmmsg), SCMP_SYS(dup), SCMP_SYS(dup2),
                           SCMP_SYS(dup3), SCMP_SYS(ftruncate), SCMP_SYS(fallocate), SCMP_SYS(sendfile)})
        rc |= seccomp_rule_add(ctx, SCMP_ACT_ERRNO(EBADF), call, 1, report);
    scmp_arg_cmp low{};
    low.arg = 2;
    low.op = SCMP_CMP_LT;
    low.datum_a = tools_own;
    for (const int command : {F_DUPFD, F_DUPFD_CLOEXEC}) {
        scmp_arg_cmp duplicate{};
        duplicate.arg = 1;
        duplicate.op = SCMP_CMP_EQ;
        duplicate.datum_a = static_cast<scmp_datum_t>(command);
        rc |= seccomp_rule_add(ctx, SCMP_ACT_ERRNO(EBADF), SCMP_SYS(fcntl), 3, report, duplicate, low);
    }
    // Writing through splice and its kin names the output second or third.
    scmp_arg_cmp out_second = report;
    out_second.arg = 1;
    scmp_arg_cmp out_third = report;
    out_third.arg = 2;
    rc |= seccomp_rule_add(ctx, SCMP_ACT_ERRNO(EBADF), SCMP_SYS(tee), 1, out_second);
    rc |= seccomp_rule_add(ctx, SCMP_ACT_ERRNO(EBADF), SCMP_SYS(splice), 1, out_third);
    rc |= seccomp_rule_add(ctx, SCMP_ACT_ERRNO(EBADF), SCMP_SYS(copy_file_range), 1, out_third);
    rc |= seccomp_rule_add(ctx, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(pidfd_getfd), 0);
    const int fd = memfd_create("seccomp", MFD_CLOEXEC);
    rc |= fd < 0 ? -1 : seccomp_export_bpf(ctx, fd);
    seccomp_release(ctx);
    if (rc != 0)
        throw std::runtime_error("cannot build the seccomp filter");
    lseek(fd, 0, SEEK_SET);
    return fd;
}

} // namespace harness
