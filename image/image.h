// The picture that the converters pass between a file's codec and the
// layouts of sets and .btm pictures: palette images index for index, and
// other images as 8-bit RGBA where a reader gives them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace image {

struct Colour {
    std::uint8_t red = 0, green = 0, blue = 0;  // 8-bit components
    friend bool operator==(const Colour&, const Colour&) = default;
};

// A keyword and its text, as a format that keeps them stores them.
struct Text {
    std::string keyword, text;
};

struct Image {
    std::uint32_t width = 0, height = 0;
    // A palette image has one index a pixel; any other has four bytes a
    // pixel, red, green, blue and alpha, row by row.
    bool indexed = true;
    std::vector<std::uint8_t> pixels;
    std::vector<Colour> palette;      // 1..256 entries
    std::vector<std::uint8_t> alpha;  // the alpha of the palette's first entries
    std::vector<Text> texts;          // in file order, each keyword once
};

}  // namespace image
