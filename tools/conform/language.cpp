/*
 * Turns numbers and names into the reader's language; numbers are rounded first, then given their
 * decimal sign.
 */
#include "language.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace conform {

std::string shown_points(double number)
{
    // ngettext takes a whole number, and 1.5 would be cut to 1, so all but exactly 1 ask for the
    // plural.
    return format(ngettext("%s point", "%s points", number == 1 ? 1 : 2), shown_number(number).c_str());
}

std::string shown_name(const std::string &name)
{
    // gettext("") returns the catalogue's header.
    return name.empty() ? name : gettext(name.c_str()); // marked where each is made
}

std::string shown_names(const std::vector<std::string> &names)
{
    std::string list;
    for (const auto &name : names)
        list += (list.empty() ? "" : "; ") + shown_name(name);
    return list;
}

std::string page_language()
{
    std::string code = harness::language_code();
    std::replace(code.begin(), code.end(), '_', '-');
    return code;
}

std::string points_text(double points)
{
    char text[32];
    // 7.456 becomes "7.46", and 10 stays "10".
    std::snprintf(text, sizeof text, "%g", std::round(points * 100) / 100);
    return text;
}

std::string shown_number(double number)
{
    return harness::with_decimal_sign(points_text(number));
}

} // namespace conform
