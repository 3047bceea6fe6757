#include "run_folder.hpp"

#include "language.hpp"
#include "posix.hpp"
#include "printable.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace conform {

namespace fs = std::filesystem;

namespace {

constexpr int deepest_folder = 8;

// A FIFO opened for reading without O_NONBLOCK waits for a writer for ever.
int open_regular(const std::string &path, std::uintmax_t largest, std::uintmax_t &size, std::string &why)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) {
        why = errno == ELOOP
                  ? format(_("%s is a link"), harness::printable(path).c_str())
                  : format(_("%s cannot be read: %s"), harness::printable(path).c_str(), std::strerror(errno));
    } else if (!S_ISREG(st.st_mode)) {
        why = format(_("%s is no regular file"), harness::printable(path).c_str());
    } else if (static_cast<std::uintmax_t>(st.st_size) > largest) {
        why = format(_("%s is larger than %ju MiB"), harness::printable(path).c_str(), largest >> 20);
    } else {
        size = static_cast<std::uintmax_t>(st.st_size);
        return fd;
    }
    if (fd >= 0)
        close(fd);
    return -1;
}

std::string copy_file(const std::string &from, const std::string &to, std::uintmax_t &left)
{
    std::string why;
    std::uintmax_t size = 0;
    const harness::Descriptor in(open_regular(from, largest_run_file, size, why));
    if (in.get() < 0)
        return why;
    if (size > left)
        return format(_("%s takes its folder past %ju MiB"), harness::printable(from).c_str(),
                      largest_submission_folder >> 20);
    left -= size;
    const harness::Descriptor out(open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (out.get() < 0)
        return format(_("%s cannot be written: %s"), harness::printable(to).c_str(), std::strerror(errno));
    std::vector<char> buffer(std::size_t{1} << 16);
    // No more than fstat said, whatever the file grows to meanwhile.
    for (std::uintmax_t copied = 0; copied < size;) {
        const ssize_t n = read(in.get(), buffer.data(), std::min<std::uintmax_t>(buffer.size(), size - copied));
        if (n <= 0 || write(out.get(), buffer.data(), static_cast<std::size_t>(n)) != n)
            return format(_("%s cannot be copied: %s"), harness::printable(from).c_str(),
                          n == 0 ? _("it grew shorter") : std::strerror(errno));
        copied += static_cast<std::uintmax_t>(n);
    }
    return "";
}

std::string copy_folder(const fs::path &from, const fs::path &to, std::uintmax_t &left, int depth)
{
    if (depth > deepest_folder)
        return format(_("%s lies more than %d folders deep"), harness::printable(from.string()).c_str(),
                      deepest_folder);
    std::error_code error;
    fs::create_directory(to, error);
    if (error)
        return format(_("%s cannot be written: %s"), harness::printable(to.string()).c_str(), error.message().c_str());
    for (fs::directory_iterator it(from, error), end; !error && it != end; it.increment(error)) {
        const fs::path path = it->path();
        const auto type = it->symlink_status(error).type();
        std::string why;
        if (error)
            break;
        if (type == fs::file_type::directory)
            why = copy_folder(path, to / path.filename(), left, depth + 1);
        else if (type == fs::file_type::regular)
            why = copy_file(path, to / path.filename(), left);
        else if (type == fs::file_type::symlink)
            why = format(_("%s is a link"), harness::printable(path.string()).c_str());
        else
            why = format(_("%s is no regular file"), harness::printable(path.string()).c_str());
        if (!why.empty())
            return why;
    }
    if (error)
        return format(_("%s cannot be read: %s"), harness::printable(from.string()).c_str(), error.message().c_str());
    return "";
}

} // namespace

std::string read_run_file(const std::string &path, std::uintmax_t largest, std::string &why)
{
    std::uintmax_t size = 0;
    const harness::Descriptor in(open_regular(path, largest, size, why));
    if (in.get() < 0)
        return "";
    std::string text(size, '\0');
    std::size_t at = 0;
    while (at < text.size()) {
        const ssize_t n = read(in.get(), text.data() + at, text.size() - at);
        if (n <= 0)
            break;
        at += static_cast<std::size_t>(n);
    }
    text.resize(at);
    return text;
}

std::string copy_run_folder(const std::string &from, const std::string &to)
{
    std::error_code error;
    if (fs::symlink_status(from, error).type() != fs::file_type::directory)
        return format(_("%s is no folder"), harness::printable(from).c_str());
    std::uintmax_t left = largest_submission_folder;
    fs::remove_all(to, error);
    std::string why = copy_folder(from, to, left, 0);
    if (!why.empty())
        fs::remove_all(to, error);
    return why;
}

} // namespace conform
