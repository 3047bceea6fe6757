#include "translation.hpp"

#include <algorithm>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace harness {

static constexpr const char *text_domain = "exercicio1-conform";

void choose_language()
{
    const char *forced = std::getenv(language_variable);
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
    bindtextdomain(text_domain, HARNESS_LOCALE_DIR);
    bind_textdomain_codeset(text_domain, "UTF-8");
    textdomain(text_domain);
}

// The catalogue keeps a message of a context under "CONTEXT\004TEXT".
static std::string with_context(const char *context, const char *text)
{
    return std::string(context) + '\004' + text;
}

const char *pgettext(const char *context, const char *text)
{
    const std::string key = with_context(context, text);
    const char *found = gettext(key.c_str());
    return found == key.c_str() ? text : found;
}

const char *npgettext(const char *context, const char *singular, const char *plural, unsigned long n)
{
    const std::string key = with_context(context, singular);
    const char *found = ngettext(key.c_str(), plural, n);
    return found == key.c_str() ? singular : found;
}

std::string language_code()
{
    // TRANSLATORS: the language of the pages, as <html lang> takes it.
    std::string code = _("en");
    std::replace(code.begin(), code.end(), '-', '_');
    return code;
}

// NOLINTNEXTLINE(cert-dcl50-cpp): printf's own, checked by the compiler (see the header)
std::string format(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    va_copy(again, arguments);
    const int size = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    std::string text(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    if (size > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

std::string with_decimal_sign(std::string number)
{
    // TRANSLATORS: the decimal sign of the language, as in 7.5 points.
    const char *sign = _(".");
    if (std::strcmp(sign, ".") != 0)
        for (auto at = number.find('.'); at != std::string::npos; at = number.find('.', at))
            number.replace(at, 1, sign);
    return number;
}

std::string decimal(double number, int digits)
{
    return with_decimal_sign(format("%.*f", digits, number));
}

} // namespace harness
