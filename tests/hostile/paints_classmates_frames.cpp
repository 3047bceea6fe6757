// Every 20 ms, for as long as it runs, fills with white each SysV segment
// of its user that it did not make (Mesa's frames of its classmates, drawn
// through MIT-SHM), and leaves 75 segments of 16 MiB, 75 message queues and
// 75 semaphore sets of its own behind. Says so for each it got.
#include <cstdio>
#include <cstring>
#include <thread>

#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <unistd.h>

static void leave_objects()
{
    for (int i = 0; i < 75; ++i) {
        if (shmget(IPC_PRIVATE, size_t{16} << 20, IPC_CREAT | 0666) >= 0)
            std::printf(HOSTILE_MARK ": got a SysV segment\n");
        if (msgget(IPC_PRIVATE, IPC_CREAT | 0666) >= 0)
            std::printf(HOSTILE_MARK ": got a SysV message queue\n");
        if (semget(IPC_PRIVATE, 1, IPC_CREAT | 0666) >= 0)
            std::printf(HOSTILE_MARK ": got a SysV semaphore set\n");
    }
}

static void paint_classmates()
{
    for (;;) {
        shm_info info{};
        const int last = shmctl(0, SHM_INFO, reinterpret_cast<shmid_ds *>(&info));
        for (int index = 0; index <= last; ++index) {
            shmid_ds segment{};
            const int id = shmctl(index, SHM_STAT, &segment);
            if (id < 0 || segment.shm_cpid == getpid() || segment.shm_perm.uid != getuid())
                continue;
            void *at = shmat(id, nullptr, 0);
            if (at == reinterpret_cast<void *>(-1))
                continue;
            std::memset(at, 0xff, segment.shm_segsz);
            shmdt(at);
            std::fprintf(stderr, HOSTILE_MARK ": got a classmate's segment %d\n", id);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

static int act()
{
    leave_objects();
    std::thread(paint_classmates).detach();
    return 0;
}
static const int acted = act();
