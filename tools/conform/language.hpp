// The words that make conform shows a person, in the user's language: the
// locale's (LC_ALL, LC_MESSAGES, LANG, LANGUAGE), or CONFORM_LANG's where
// set, as where no locale but C is installed (containers, GitHub
// Classroom). Catalogues: English, the source, and Brazilian Portuguese
// (tools/conform/po/pt_BR.po); a message with no translation stays English.
// Keys, the statuses of results.json and the rubric's names never change.
#pragma once

#include <libintl.h>

#include <string>

// A message to translate, and one only marked for xgettext, translated
// where it is shown.
#define _(text) gettext(text)
#define N_(text) text

namespace conform {

// Once, first thing: the language of the messages. Numbers in the C locale
// always: what machines read keeps its decimal point.
void choose_language();

// A number of points as the language writes it: "7.5", "7,5"; and with
// its word: "1 point", "7,5 pontos".
std::string shown_number(double number);
std::string shown_points(double number);

// printf's formatting, into a string: for a translated format, whose words
// may come in another order around its numbers.
std::string format(const char *format, ...) __attribute__((format(printf, 1, 2)));

// "en" or "pt-BR", as <html lang> takes it.
std::string page_language();

} // namespace conform
