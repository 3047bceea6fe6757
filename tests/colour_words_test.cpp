// What a failed check says of a window's colours, in both languages: in
// Portuguese a colour agrees with what it describes, "a janela preta",
// "um ponto branco", "3 pontos brancos", and a colour with no name is "da
// cor (R, G, B)"; the English stays as it was.

#include "image.hpp"
#include "translation.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using harness::Image;
using harness::Rgb;

namespace {

constexpr Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, yellow{255, 255, 0}, magenta{255, 0, 255},
    unnamed{10, 20, 30};

// A 16 x 4 window of `background` with `count` spots of w x h pixels of
// `colour`, at (1, 1), (5, 1), (9, 1), ...
Image with_spots(Rgb background, Rgb colour, int count, int w = 1, int h = 1)
{
    Image image{16, 4, std::vector<Rgb>(size_t{16} * 4, background)};
    for (int i = 0; i < count; ++i)
        for (int x = 1 + 4 * i; x < 1 + 4 * i + w; ++x)
            for (int y = 1; y < 1 + h; ++y)
                image.rows[static_cast<size_t>(image.height - 1 - y) * static_cast<size_t>(image.width) +
                           static_cast<size_t>(x)] = colour;
    return image;
}

struct Case {
    Rgb background, colour;
    int count, w, h;
    const char *english, *portuguese;
};

const Case cases[] = {
    {harness::black, red, 1, 1, 1, "the window is not black all over: 1 red dot at (1, 1) (1 of its 16 x 4 pixels)",
     "a janela não está toda preta: 1 ponto vermelho em (1, 1) (1 dos seus 16 x 4 pixels)"},
    {harness::black, red, 3, 1, 1,
     "the window is not black all over: 3 red dots at (1, 1), (5, 1), (9, 1) (3 of its 16 x 4 pixels)",
     "a janela não está toda preta: 3 pontos vermelhos em (1, 1), (5, 1), (9, 1) (3 dos seus 16 x 4 pixels)"},
    {harness::black, harness::white, 1, 1, 1,
     "the window is not black all over: 1 white dot at (1, 1) (1 of its 16 x 4 pixels)",
     "a janela não está toda preta: 1 ponto branco em (1, 1) (1 dos seus 16 x 4 pixels)"},
    {harness::black, harness::white, 3, 1, 1,
     "the window is not black all over: 3 white dots at (1, 1), (5, 1), (9, 1) (3 of its 16 x 4 pixels)",
     "a janela não está toda preta: 3 pontos brancos em (1, 1), (5, 1), (9, 1) (3 dos seus 16 x 4 pixels)"},
    {harness::black, blue, 2, 1, 1,
     "the window is not black all over: 2 blue dots at (1, 1), (5, 1) (2 of its 16 x 4 pixels)",
     "a janela não está toda preta: 2 pontos azuis em (1, 1), (5, 1) (2 dos seus 16 x 4 pixels)"},
    {harness::black, magenta, 2, 1, 1,
     "the window is not black all over: 2 magenta dots at (1, 1), (5, 1) (2 of its 16 x 4 pixels)",
     "a janela não está toda preta: 2 pontos magenta em (1, 1), (5, 1) (2 dos seus 16 x 4 pixels)"},
    {harness::black, green, 3, 2, 2,
     "the window is not black all over: 3 green squares of 2 x 2 pixels at (1, 1), (5, 1), (9, 1) (12 of its 16 x 4 "
     "pixels)",
     "a janela não está toda preta: 3 quadrados verdes de 2 x 2 pixels em (1, 1), (5, 1), (9, 1) (12 dos seus 16 x 4 "
     "pixels)"},
    {harness::black, yellow, 1, 2, 1,
     "the window is not black all over: 1 yellow rectangle of 2 x 1 pixels at (1, 1) (2 of its 16 x 4 pixels)",
     "a janela não está toda preta: 1 retângulo amarelo de 2 x 1 pixels em (1, 1) (2 dos seus 16 x 4 pixels)"},
    {harness::black, unnamed, 2, 1, 1,
     "the window is not black all over: 2 (10, 20, 30) dots at (1, 1), (5, 1) (2 of its 16 x 4 pixels)",
     "a janela não está toda preta: 2 pontos da cor (10, 20, 30) em (1, 1), (5, 1) (2 dos seus 16 x 4 pixels)"},
    // The window's own colour, as a window is.
    {harness::white, harness::black, 1, 1, 1,
     "the window is not white all over: 1 black dot at (1, 1) (1 of its 16 x 4 pixels)",
     "a janela não está toda branca: 1 ponto preto em (1, 1) (1 dos seus 16 x 4 pixels)"},
    {red, harness::black, 3, 1, 1,
     "the window is not red all over: 3 black dots at (1, 1), (5, 1), (9, 1) (3 of its 16 x 4 pixels)",
     "a janela não está toda vermelha: 3 pontos pretos em (1, 1), (5, 1), (9, 1) (3 dos seus 16 x 4 pixels)"},
    {unnamed, yellow, 3, 1, 1,
     "the window is not (10, 20, 30) all over: 3 yellow dots at (1, 1), (5, 1), (9, 1) (3 of its 16 x 4 pixels)",
     "a janela não está toda na cor (10, 20, 30): 3 pontos amarelos em (1, 1), (5, 1), (9, 1) (3 dos seus 16 x 4 "
     "pixels)"},
};

// The messages in Brazilian Portuguese, as CONFORM_LANG=pt_BR makes them,
// for one test; then the source's English again.
class InPortuguese : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *name : {"CONFORM_LANG", "LANGUAGE"})
            if (const char *value = std::getenv(name))
                saved_.emplace_back(name, value);
        setenv("CONFORM_LANG", "pt_BR", 1);
        harness::choose_language();
    }
    void TearDown() override
    {
        unsetenv("CONFORM_LANG");
        unsetenv("LANGUAGE");
        for (const auto &[name, value] : saved_)
            setenv(name.c_str(), value.c_str(), 1);
        std::setlocale(LC_ALL, "C");
    }

private:
    std::vector<std::pair<std::string, std::string>> saved_;
};

} // namespace

TEST(ColourWords, InEnglishAreAsBefore)
{
    for (const Case &c : cases)
        EXPECT_EQ(harness::not_all(with_spots(c.background, c.colour, c.count, c.w, c.h), c.background), c.english);
}

TEST_F(InPortuguese, ColoursAgreeWithTheWindowAndTheCountedSpots)
{
    ASSERT_EQ(harness::language_code(), "pt_BR") << "the pt_BR catalogue was not found";
    for (const Case &c : cases)
        EXPECT_EQ(harness::not_all(with_spots(c.background, c.colour, c.count, c.w, c.h), c.background), c.portuguese);
}
