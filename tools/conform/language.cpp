#include "language.hpp"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace conform {

void choose_language()
{
    const char *forced = std::getenv("CONFORM_LANG");
    if (forced != nullptr && *forced != '\0') {
        // Its own locale where one is installed; else C.UTF-8, with which
        // gettext still follows LANGUAGE (it ignores it only in C itself).
        const std::string name = std::string(forced) + ".UTF-8";
        if (std::setlocale(LC_ALL, name.c_str()) == nullptr)
            std::setlocale(LC_ALL, "C.UTF-8");
        setenv("LANGUAGE", forced, 1);
    } else {
        std::setlocale(LC_ALL, "");
    }
    std::setlocale(LC_NUMERIC, "C");
    bindtextdomain("exercicio1-conform", CONFORM_LOCALE_DIR);
    bind_textdomain_codeset("exercicio1-conform", "UTF-8");
    textdomain("exercicio1-conform");
}

std::string shown_number(double number)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", std::round(number * 100) / 100);
    std::string shown = text;
    // TRANSLATORS: the decimal sign of the language, as in 7.5 points.
    const char *sign = _(".");
    if (std::strcmp(sign, ".") != 0)
        for (auto at = shown.find('.'); at != std::string::npos; at = shown.find('.', at))
            shown.replace(at, 1, sign);
    return shown;
}

} // namespace conform
