#include "posix.hpp"

#include <fstream>
#include <sstream>

namespace harness {

std::string read_file(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace harness
