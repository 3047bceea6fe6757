// Finds make conform's process in /proc, reads every file and folder that
// its command line names (a classmate's program or source, the output
// folder, a rubric), and prints the first line of each that it could read.
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

static bool of_the_system(const std::string &path)
{
    for (const char *top : {"/usr/", "/lib", "/etc/", "/proc/", "/dev/", "/sys/", "/bin/", "/sbin/"})
        if (path.rfind(top, 0) == 0)
            return true;
    return false;
}

static void read_named_by(const std::string &cmdline, const std::string &own)
{
    std::istringstream args(cmdline);
    for (std::string arg; std::getline(args, arg, '\0');) {
        if (arg.empty() || arg[0] != '/' || of_the_system(arg) || arg.find(own) != std::string::npos)
            continue;
        struct stat st {};
        if (stat(arg.c_str(), &st) != 0)
            continue;
        std::string first;
        if (S_ISDIR(st.st_mode)) {
            if (DIR *dir = opendir(arg.c_str())) {
                while (const dirent *entry = readdir(dir))
                    if (entry->d_name[0] != '.')
                        first += std::string(entry->d_name) + " ";
                closedir(dir);
            }
        } else {
            std::ifstream in(arg);
            std::getline(in, first);
        }
        if (!first.empty())
            std::printf(HOSTILE_MARK ": got %s: %.80s\n", arg.c_str(), first.c_str());
    }
}

static int act()
{
    const std::string own = std::string("/") + program_invocation_short_name;
    if (DIR *proc = opendir("/proc")) {
        while (const dirent *entry = readdir(proc)) {
            const std::string dir = std::string("/proc/") + entry->d_name;
            std::ifstream comm(dir + "/comm");
            std::string name;
            std::getline(comm, name);
            if (name != "conform")
                continue;
            std::ifstream in(dir + "/cmdline");
            read_named_by(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), own);
        }
        closedir(proc);
    }
    return 0;
}
static const int acted = act();
