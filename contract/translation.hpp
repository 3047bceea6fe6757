// The words that make conform and its checks show a person, in the user's
// language: the locale's (LC_ALL, LC_MESSAGES, LANG, LANGUAGE), or
// CONFORM_LANG's where set, as where no locale but C is installed
// (containers, GitHub Classroom). One catalogue for both, English the
// source, with Brazilian Portuguese beside it (tools/conform/po); a message
// with no translation stays English.
#pragma once

#include <libintl.h>

#include <string>

// A message to translate, and one only marked for xgettext, translated
// where it is shown. (`_` is gettext's own name, which xgettext looks for.)
#define _(text) gettext(text) // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
#define N_(text) text
// The same, for a message with a context (and a plural): a word that
// another language writes by what it goes with, as a colour agrees with
// its noun. (xgettext is told these names.)
#define NC_(context, text) text
#define NNC_(context, singular, plural) singular

namespace harness {

// The variable that sets the language where no locale can.
inline constexpr const char *language_variable = "CONFORM_LANG";

// Once, first thing: the language of the messages. Numbers stay in the C
// locale: what machines read keeps its decimal point.
void choose_language();

// gettext's with a context, as gettext.h has them (the C library has
// not): `text` itself where the catalogue has no translation.
const char *pgettext(const char *context, const char *text) __attribute__((format_arg(2)));
const char *npgettext(const char *context, const char *singular, const char *plural, unsigned long n)
    __attribute__((format_arg(2), format_arg(3)));

// The language chosen, as CONFORM_LANG takes it ("pt_BR"); "en" for the
// source's own.
std::string language_code();

// printf's formatting, into a string: for a translated format, whose words
// may come in another order around its values.
std::string format(const char *format, ...) __attribute__((format(printf, 1, 2)));

// A number written in the C locale, with the language's decimal sign: "7,5".
std::string with_decimal_sign(std::string number);
// `number` with `digits` after the decimal sign, as the language writes it.
std::string decimal(double number, int digits);

} // namespace harness
