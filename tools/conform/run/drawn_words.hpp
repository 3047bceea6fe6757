// What the pictures of the points say was drawn, in the program's own
// colours: the first look finds the points with their colour made white.
#pragma once

#include "image.hpp"

#include <string>
#include <vector>

namespace conform {

// What a picture of the points says was drawn, `drawn` being the patches
// seen with the drawing colour made white: in the one colour that the
// program's own frame (`own`, drawn without that) shows as many patches
// in, or black where it shows nothing on its black; otherwise said to be
// made white, with the colours that frame shows, where there is one.
std::string drawn_words(std::vector<harness::Spot> drawn, const harness::Image *own);

} // namespace conform
