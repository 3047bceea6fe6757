// Runs a command where no user namespace can be made, as inside a container
// whose seccomp profile refuses them (Docker's default does): unshare and
// clone with CLONE_NEWUSER fail with EPERM, clone3 is not there (ENOSYS),
// so that callers fall back to clone. bubblewrap cannot make its sandbox
// under it.
//
//   without-user-namespaces COMMAND [ARGUMENT...]

#include <seccomp.h>

#include <cerrno>
#include <cstdio>
#include <initializer_list>

#include <sched.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: without-user-namespaces COMMAND [ARGUMENT...]\n");
        return 2;
    }
    scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_ALLOW);
    // (SCMP_A0 is a C compound literal, which C++ compilers need not take.)
    scmp_arg_cmp new_user{};
    new_user.arg = 0;
    new_user.op = SCMP_CMP_MASKED_EQ;
    new_user.datum_a = CLONE_NEWUSER;
    new_user.datum_b = CLONE_NEWUSER;
    int rc = ctx == nullptr ? -1 : 0;
    for (const int call : {SCMP_SYS(unshare), SCMP_SYS(clone)})
        rc |= seccomp_rule_add(ctx, SCMP_ACT_ERRNO(EPERM), call, 1, new_user);
    rc |= seccomp_rule_add(ctx, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0);
    if (rc != 0 || seccomp_load(ctx) != 0) {
        std::fprintf(stderr, "without-user-namespaces: cannot load the filter\n");
        return 2;
    }
    seccomp_release(ctx);
    execvp(argv[1], argv + 1);
    std::perror(argv[1]);
    return 127;
}
