/*
 * Reads whole files, and ties the life of file descriptors and temporary folders to the objects
 * that hold them.
 */
#include "posix.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <unistd.h>

namespace harness {

std::string read_file(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void Descriptor::reset(int fd)
{
    if (fd_ >= 0)
        close(fd_);
    fd_ = fd;
}

TempFolder::TempFolder(const std::string &prefix)
{
    std::string name = "/tmp/" + prefix + "XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable buffer that ends in a
    // null.
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr)
        throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
    path_ = buffer.data();
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    // With an error code, remove_all reports a failed removal there instead of throwing out of the
    // destructor.
    std::filesystem::remove_all(path_, ignored);
}

} // namespace harness
