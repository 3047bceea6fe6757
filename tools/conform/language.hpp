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

// A number of points as the language writes it: "7.5", "7,5".
std::string shown_number(double number);

} // namespace conform
