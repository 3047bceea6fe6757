// Text from outside (a file's name, what a program printed) as a person may
// be shown it: control bytes, which a terminal would obey (an escape
// sequence rewrites the lines above it), written out as \n, \t, \r, \e or
// \xNN; the rest, UTF-8 or not, as it is.
#pragma once

#include "translation.hpp"

#include <cstdio>
#include <string>

namespace harness {

inline std::string printable(const std::string &text, bool keep_new_lines = false)
{
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7f) {
            shown += c;
        } else if (c == '\n') {
            shown += keep_new_lines ? "\n" : "\\n";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (byte == 0x1b) {
            shown += "\\e";
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
            shown += hex;
        }
    }
    return shown;
}

// What a program printed, quoted, and cut short where it is long.
inline std::string quoted(const std::string &printed)
{
    constexpr size_t shown = 200;
    return "\"" + printable(printed.substr(0, shown)) + "\"" +
           (printed.size() > shown ? format(_(" (and %zu bytes more)"), printed.size() - shown) : std::string());
}

} // namespace harness
