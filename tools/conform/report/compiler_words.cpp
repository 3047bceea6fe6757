#include "compiler_words.hpp"

#include <sstream>

namespace conform {

std::string first_error(const std::string &log, const std::string &given)
{
    std::istringstream lines(log);
    std::string kept;
    int left = -1;
    for (std::string line; std::getline(lines, line) && left != 0;) {
        if (left < 0 &&
            (line.find(": error: ") != std::string::npos || line.find(": fatal error: ") != std::string::npos))
            left = 8;
        if (left < 0)
            continue;
        // "/…/build-NAME/main.cpp:31:14: error: ...", of the build's copy.
        if (const auto at = line.find("/main.");
            at != std::string::npos && line.compare(0, 1, "/") == 0 && line.find(':', at) != std::string::npos)
            line.replace(0, line.find(':', at), given);
        // After the error, its source lines (indented) and its notes; the
        // next error, or make's words, are another story.
        if (left < 8 && line.compare(0, 1, " ") != 0 && line.find(": note: ") == std::string::npos)
            break;
        kept += line + "\n";
        --left;
    }
    return kept;
}

} // namespace conform
