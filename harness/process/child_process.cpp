#include "child_process.hpp"

#include "deadline.hpp"
#include "proc.hpp"
#include "translation.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <set>
#include <stdexcept>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace harness {

namespace {

// The children that a ChildProcess started, until they are reaped: any
// other child of this process is an orphan it adopted. Held across fork(),
// so that no child is seen before it is counted.
std::mutex started_lock;
std::set<pid_t> started;

void reaped(pid_t pid)
{
    const std::lock_guard<std::mutex> hold(started_lock);
    started.erase(pid);
}

// An unlinked temporary file: it goes away with its last descriptor.
int anonymous_file()
{
    char name[] = "/tmp/exercicio1-output-XXXXXX";
    const int fd = mkostemp(name, O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error(std::string("mkostemp: ") + std::strerror(errno));
    unlink(name);
    return fd;
}

std::string read_all(int fd, size_t limit)
{
    std::string text;
    if (fd < 0)
        return text;
    char buffer[65536];
    off_t offset = 0;
    while (limit == 0 || text.size() < limit) {
        const size_t wanted = limit == 0 ? sizeof buffer : std::min(sizeof buffer, limit - text.size());
        const ssize_t n = pread(fd, buffer, wanted, offset);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
        offset += n;
    }
    struct stat st {};
    if (limit != 0 && fstat(fd, &st) == 0 && st.st_size > offset)
        text += "\n[" + std::to_string(st.st_size - offset) + " bytes more, left out]\n";
    return text;
}

std::vector<std::string> merged_environment(const Spawn &spawn)
{
    std::vector<std::string> env;
    for (char **entry = environ; *entry != nullptr; ++entry) {
        const std::string item(*entry);
        const std::string name = item.substr(0, item.find('='));
        if (spawn.env.count(name) == 0)
            env.push_back(item);
    }
    for (const auto &[name, value] : spawn.env)
        if (value)
            env.push_back(name + "=" + *value);
    return env;
}

std::vector<char *> pointers(std::vector<std::string> &strings)
{
    std::vector<char *> result;
    result.reserve(strings.size() + 1);
    std::transform(strings.begin(), strings.end(), std::back_inserter(result), [](std::string &s) { return s.data(); });
    result.push_back(nullptr);
    return result;
}

} // namespace

std::string ExitStatus::describe() const
{
    if (signaled)
        return format(core_dumped ? _("killed by signal %d (%s), core dumped") : _("killed by signal %d (%s)"), code,
                      strsignal(code));
    return format(_("exit status %d"), code);
}

namespace {

// All that the child does between fork() and exec(), made ready before
// fork(): after it only async-signal-safe calls are allowed.
struct ChildSetup {
    std::vector<char *> argv, envp;
    int out_fd = -1, err_fd = -1;
    std::vector<int> pass; // to become descriptors 3, 4, ...
    int report = -1;       // to become tool_report_descriptor
    std::vector<char *> cgroup_procs;
    rlimit processes{0, 0}, data{0, 0}, file_size{0, 0}, cpu{0, 0};
    pid_t parent = -1;
    int death_signal = SIGKILL;
};

// An observer ignores SIGPIPE (see x_client.hpp), and a shell's background
// job SIGINT and SIGQUIT, which exec keeps: what it starts gets every signal
// as from a terminal, none ignored and none blocked.
void default_signals()
{
    struct sigaction as_default {};
    as_default.sa_handler = SIG_DFL;
    for (int signo = 1; signo < NSIG; ++signo)
        if (signo != SIGKILL && signo != SIGSTOP)
            sigaction(signo, &as_default, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

[[noreturn]] void exec_child(ChildSetup &setup)
{
    // Die with the test, even if it crashes, so nothing is left behind.
    prctl(PR_SET_PDEATHSIG, setup.death_signal);
    default_signals();
    if (getppid() != setup.parent)
        _exit(127);
    setpgid(0, 0);
    const int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0)
        dup2(devnull, STDIN_FILENO);
    if (setup.out_fd >= 0)
        dup2(setup.out_fd, STDOUT_FILENO);
    if (setup.err_fd >= 0)
        dup2(setup.err_fd, STDERR_FILENO);
    // Out of the way first, then to 3, 4, ...: a source may be a target.
    for (int &fd : setup.pass)
        if (fd >= 0)
            fd = fcntl(fd, F_DUPFD, 100);
    if (setup.report >= 0)
        setup.report = fcntl(setup.report, F_DUPFD, 100);
    for (size_t i = 0; i < setup.pass.size(); ++i)
        if (setup.pass[i] >= 0)
            dup2(setup.pass[i], static_cast<int>(3 + i));
    // Nothing else of the parent's reaches the child.
    if (setup.report >= 0) {
        dup2(setup.report, tool_report_descriptor);
        close_range(static_cast<unsigned>(3 + setup.pass.size()), tool_report_descriptor - 1, 0);
        close_range(tool_report_descriptor + 1, ~0U, 0);
        const rlimit files{tool_report_descriptor + 1, tool_report_descriptor + 1};
        setrlimit(RLIMIT_NOFILE, &files);
    } else {
        close_range(static_cast<unsigned>(3 + setup.pass.size()), ~0U, 0);
    }
    if (setup.processes.rlim_max > 0)
        setrlimit(RLIMIT_NPROC, &setup.processes);
    if (setup.data.rlim_max > 0)
        setrlimit(RLIMIT_DATA, &setup.data);
    if (setup.file_size.rlim_max > 0)
        setrlimit(RLIMIT_FSIZE, &setup.file_size);
    if (setup.cpu.rlim_cur > 0)
        setrlimit(RLIMIT_CPU, &setup.cpu);
    // Into its cgroups before anything of it runs.
    for (char *path : setup.cgroup_procs) {
        const int fd = path != nullptr ? open(path, O_WRONLY | O_CLOEXEC) : -1;
        if (fd >= 0) {
            ssize_t ignored = write(fd, "0", 1);
            (void)ignored;
            close(fd);
        }
    }
    execve(setup.argv[0], setup.argv.data(), setup.envp.data());
    const char message[] = "exec failed\n";
    ssize_t ignored = write(STDERR_FILENO, message, sizeof message - 1);
    (void)ignored;
    _exit(127);
}

} // namespace

ChildProcess::ChildProcess(const Spawn &spawn)
{
    if (spawn.argv.empty())
        throw std::invalid_argument("ChildProcess: empty argv");
    output_limit_ = spawn.output_limit;
    LaunchPlan plan;
    plan.argv = spawn.argv;
    plan.report = spawn.tool_report;
    if (spawn.enclosure) {
        // What it is given, no more; what runs it makes its own plan.
        for (const auto &[name, value] : spawn.env)
            if (value)
                plan.env.push_back(name + "=" + *value);
        enclosure_ = spawn.enclosure();
        plan = enclosure_->enclose(plan);
    } else {
        plan.env = merged_environment(spawn);
    }
    ChildSetup setup;
    setup.argv = pointers(plan.argv);
    setup.envp = pointers(plan.env);
    setup.cgroup_procs = pointers(plan.cgroup_procs);
    setup.pass = plan.pass;
    setup.report = plan.report;
    setup.processes = {plan.processes, plan.processes};
    setup.data = {plan.data, plan.data};
    setup.file_size = {plan.file_size, plan.file_size};
    setup.cpu = {plan.cpu_seconds, plan.cpu_seconds + 10};
    if (spawn.capture_output) {
        out_.reset(anonymous_file());
        err_.reset(anonymous_file());
    }
    setup.out_fd = out_.get();
    setup.err_fd = err_.get();
    setup.parent = getpid();
    setup.death_signal = spawn.death_signal;

    {
        const std::lock_guard<std::mutex> hold(started_lock);
        pid_ = fork();
        if (pid_ < 0)
            throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
        if (pid_ == 0)
            exec_child(setup);
        started.insert(pid_);
    }
    if (enclosure_)
        program_pid_ = enclosure_->program_pid(pid_);
}

void end_orphans()
{
    end_children_such([](pid_t pid) {
        const std::lock_guard<std::mutex> hold(started_lock);
        return started.count(pid) == 0;
    });
}

ChildProcess::~ChildProcess()
{
    kill();
    // Whatever it started and left behind, too.
    signal_group(SIGKILL);
    enclosure_.reset();
}

std::optional<ExitStatus> ChildProcess::poll()
{
    if (status_ || pid_ <= 0)
        return status_;
    int raw = 0;
    if (waitpid(pid_, &raw, WNOHANG) == pid_)
        ended(raw);
    return status_;
}

void ChildProcess::ended(int raw)
{
    reaped(pid_);
    // The program's own end, where its enclosure told it.
    if (enclosure_) {
        const auto own = enclosure_->program_status();
        if (own)
            raw = *own;
        // Started, but no end was told: the program ended what told it,
        // whose own status says nothing of the program.
        else if (enclosure_->program_started())
            raw = SIGKILL;
        if (!enclosure_->program_started()) {
            std::string said = stderr_text();
            while (!said.empty() && said.back() == '\n')
                said.pop_back();
            enclosure_failure_ = enclosure_->never_started(said);
        }
    }
    ExitStatus status;
    if (WIFSIGNALED(raw)) {
        status.signaled = true;
        status.code = WTERMSIG(raw);
        status.core_dumped = WCOREDUMP(raw);
    } else {
        status.code = WEXITSTATUS(raw);
    }
    status_ = status;
}

std::optional<ExitStatus> ChildProcess::wait_for_exit(Clock::duration timeout)
{
    wait_until([this] { return poll().has_value(); }, timeout);
    return poll();
}

void ChildProcess::signal(int signo)
{
    if (!poll())
        ::kill(pid(), signo);
}

void ChildProcess::signal_group(int signo) const
{
    // The group outlives its leader while any member is left.
    if (pid_ > 0)
        ::kill(-pid_, signo);
}

ExitStatus ChildProcess::kill()
{
    if (!poll()) {
        ::kill(-pid_, SIGKILL); // the whole group, should it have children
        ::kill(pid_, SIGKILL);
        if (enclosure_)
            enclosure_->kill_all();
        int raw = 0;
        waitpid(pid_, &raw, 0);
        reaped(pid_);
        if (enclosure_ && !enclosure_->program_started())
            (void)enclosure_->program_status(); // reads whether it had started
        status_ = ExitStatus{true, SIGKILL, false};
    }
    return *status_;
}

long ChildProcess::resident_bytes() const
{
    return resident_bytes_of(pid());
}

bool ChildProcess::stopped() const
{
    return state_of(pid()) == 'T';
}

double ChildProcess::cpu_seconds() const
{
    return cpu_seconds_of(pid());
}

std::string ChildProcess::stdout_text() const
{
    return read_all(out_.get(), output_limit_);
}
std::string ChildProcess::stderr_text() const
{
    return read_all(err_.get(), output_limit_);
}

} // namespace harness
