// make conform's words in the user's language (contract/translation.hpp), and
// how it shows a person its numbers. Keys, the statuses of results.json and
// the rubric's names never change.
#pragma once

#include "translation.hpp"

#include <string>
#include <vector>

namespace conform {

using harness::choose_language;
using harness::format;

// A number of points as the language writes it: "7.5", "7,5"; and with
// its word: "1 point", "7,5 pontos".
std::string shown_number(double number);
std::string shown_points(double number);
// "7.5", "10": points as a machine reads them, in any language.
std::string points_text(double points);

// A name that files for machines keep as it is (a behaviour, a desktop, the
// default rubric, the sandbox's bounds), as a person reads it: "imagem" for
// "image". A name of no catalogue's, as a rubric's path, stays itself.
std::string shown_name(const std::string &name);
// Names of that kind, in the reader's language, as a list: "a; b; c".
std::string shown_names(const std::vector<std::string> &names);

// "en" or "pt-BR", as <html lang> takes it.
std::string page_language();

} // namespace conform
