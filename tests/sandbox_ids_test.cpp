// The users of their own that make conform takes as root: no two holders
// share one, a program cannot hold one, one is free again once its holder
// dies, however it dies, and one released leaves no file.

#include "sandbox_ids.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace harness;

TEST(SandboxIds, AreEachHoldersOwnUntilItDies)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "ids are taken as root only";
    SandboxIds first, second;
    std::set<uid_t> taken;
    for (int i = 0; i < 20; ++i) {
        for (SandboxIds *holder : {&first, &second}) {
            const uid_t id = holder->take();
            EXPECT_GE(id, sandbox_id_first);
            EXPECT_LT(id, sandbox_id_first + sandbox_id_count);
            EXPECT_TRUE(taken.insert(id).second) << id << " was taken twice";
        }
    }
    // A holder killed at once lets its id go.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const pid_t child = fork();
    if (child == 0) {
        SandboxIds own;
        const uid_t id = own.take();
        if (write(ends[1], &id, sizeof id) != sizeof id)
            _exit(1);
        pause();
        _exit(0);
    }
    close(ends[1]);
    uid_t held = 0;
    ASSERT_EQ(read(ends[0], &held, sizeof held), static_cast<ssize_t>(sizeof held));
    close(ends[0]);
    const std::string file = "/run/exercicio1-sandbox-ids/" + std::to_string(held);
    const int lock = open(file.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    EXPECT_NE(flock(lock, LOCK_EX | LOCK_NB), 0) << "its holder lives";
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0) << "its holder is dead";
    close(lock);
    // One that ends as it should leaves no file of its ids behind.
    uid_t released = 0;
    {
        SandboxIds scoped;
        released = scoped.take();
        EXPECT_EQ(access(("/run/exercicio1-sandbox-ids/" + std::to_string(released)).c_str(), F_OK), 0);
    }
    EXPECT_NE(access(("/run/exercicio1-sandbox-ids/" + std::to_string(released)).c_str(), F_OK), 0);
    // Nothing of the folder is any other user's to reach.
    struct stat st {};
    ASSERT_EQ(lstat("/run/exercicio1-sandbox-ids", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700U);
    EXPECT_EQ(st.st_uid, 0U);
}
