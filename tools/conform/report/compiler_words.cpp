#include "compiler_words.hpp"

#include <sstream>

namespace conform {

std::string first_error(const std::string &log, const std::string &source, const std::string &given)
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
        for (auto at = line.find(source); !source.empty() && at != std::string::npos;
             at = line.find(source, at + given.size()))
            line.replace(at, source.size(), given);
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
