// Small owners and helpers over the system's files, shared by the harness
// and its users.
#pragma once

#include <functional>
#include <string>
#include <utility>

namespace harness {

// All of a file, or "" where it cannot be read.
std::string read_file(const std::string &path);

// A memory file holding `data`, at its start; throws where it cannot.
int memory_file(const char *name, const std::string &data);

// What `fd` gives until `enough` holds for all read so far, it ends, or
// `timeout_ms` passes.
std::string read_until(int fd, int timeout_ms, const std::function<bool(const std::string &)> &enough);

// A descriptor, closed when its owner goes, should a constructor throw too.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.fd_, -1));
        return *this;
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return fd_; }
    // Closes the one held, and holds `fd` instead.
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

// A private folder (mode 0700) under /tmp, or in the folder that
// EXERCICIO1_STAGING names, removed with all it holds when its owner goes;
// throws where it cannot be made.
class TempFolder {
public:
    // "/tmp/<prefix>XXXXXX"
    explicit TempFolder(const std::string &prefix);
    ~TempFolder();
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    const std::string &path() const { return path_; }

private:
    std::string path_;
};

} // namespace harness
