// JUnit XML, as GitLab, Jenkins and GitHub's test reporters read it: a test
// suite for each submission and a test case for each line. A line that did
// not pass carries its reason, and the picture that its check saved as an
// attachment, in GitLab's [[ATTACHMENT|path]] form.
#pragma once

#include "report.hpp"

#include <cstdio>
#include <string>

namespace conform {

// Pictures are named relative to the current folder where they lie within
// it, as a CI job's project folder is.
// Where the run stopped, a case says why.
void write_junit(const Outcome &outcome, FILE *to);

// Text that XML 1.0 can hold: valid UTF-8, and no control characters but
// tab and line ends.
std::string xml_text(const std::string &text);

} // namespace conform
