// Text from outside (a file's name, what a program printed) as a person may
// be shown it: control characters, which a terminal would obey (an escape
// sequence rewrites the lines above it; a C1 control such as U+009B starts
// one by itself), written out as \n, \t, \r, \e or \xNN, byte by byte; a
// byte that is no part of valid UTF-8 as \xNN too; the rest as it is.
#pragma once

#include "translation.hpp"

#include <cstdio>
#include <string>

namespace harness {

// The length of the valid UTF-8 sequence that starts at `at`, or 0: no
// sequence cut short, overlong, of a surrogate or past U+10FFFF.
inline size_t utf8_length(const std::string &text, size_t at)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byte(at);
    size_t length = 0;
    unsigned low = 0x80, high = 0xbf; // the second byte's range
    if (lead < 0x80)
        return 1;
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    } else {
        return 0;
    }
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xbf)
            return 0;
    return length;
}

inline std::string escaped(char c)
{
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
    return hex;
}

// One byte of no more than ASCII, as it is shown.
inline std::string shown_byte(char c, bool keep_new_lines)
{
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7f)
        return {c};
    if (c == '\n')
        return keep_new_lines ? "\n" : "\\n";
    if (c == '\t')
        return "\\t";
    if (c == '\r')
        return "\\r";
    if (byte == 0x1b)
        return "\\e";
    return escaped(c);
}

inline std::string printable(const std::string &text, bool keep_new_lines = false)
{
    std::string shown;
    shown.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const size_t length = utf8_length(text, at);
        const bool c1 = length == 2 && text[at] == '\xc2' && static_cast<unsigned char>(text[at + 1]) <= 0x9f;
        if (length == 1) {
            shown += shown_byte(text[at], keep_new_lines);
        } else if (length == 0 || c1) {
            for (size_t i = 0; i < (c1 ? 2U : 1U); ++i)
                shown += escaped(text[at + i]);
        } else {
            shown.append(text, at, length);
        }
        at += length == 0 ? 1 : length;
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
