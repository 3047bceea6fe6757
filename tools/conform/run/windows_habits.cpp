#include "windows_habits.hpp"

#include "language.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>

namespace conform {

// Headers of Windows alone that students' files include, in lower case:
// Windows' own file names are read in any case ("Windows.h").
static const char *const windows_headers[] = {"windows.h", "windef.h", "winbase.h", "wingdi.h",
                                              "winuser.h", "tchar.h",  "conio.h",   "direct.h"};

static std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::optional<Cause> windows_header_cause(const std::string &output, const std::string &source,
                                          const std::string &given)
{
    // "SOURCE:4:10: fatal error: windows.h: No such file or directory"
    const std::string mark = ": fatal error: ", missing = ": No such file or directory";
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const auto at = line.find(mark), end = line.rfind(missing);
        if (at == std::string::npos || end == std::string::npos || end < at ||
            line.compare(0, source.size(), source) != 0)
            continue;
        const std::string header = line.substr(at + mark.size(), end - at - mark.size());
        if (std::find(std::begin(windows_headers), std::end(windows_headers), lower(header)) ==
            std::end(windows_headers))
            return std::nullopt;
        // The line, from "SOURCE:LINE:COLUMN".
        const std::string place = line.substr(source.size() + 1, at - source.size() - 1);
        Cause cause;
        cause.fault = "windows_header";
        cause.what = format(_("%s is a header of Windows alone: Linux has none, so the file does not compile here. "
                              "freeglut's header brings in what GLUT needs on each system"),
                            header.c_str());
        cause.change = "#ifdef _WIN32\n#include <" + header + ">\n#endif";
        cause.where = std::filesystem::path(given).filename().string() + ":" + place.substr(0, place.find(':'));
        return cause;
    }
    return std::nullopt;
}

} // namespace conform
