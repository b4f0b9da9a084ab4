// The mouse driver's arrow, as the driver draws it over the shown picture
// (never into frame memory): frame pixels with the hot spot at the top left,
// 'o' outline (black), 'w' white, anything else clear.
#pragma once

#include <array>

namespace pc::arrow {

constexpr std::array<const char*, 16> Rows = {
    "o           ",
    "oo          ",
    "owo         ",
    "owwo        ",
    "owwwo       ",
    "owwwwo      ",
    "owwwwwo     ",
    "owwwwwwo    ",
    "owwwwwwwo   ",
    "owwwwwoooo  ",
    "owwowwo     ",
    "owo owwo    ",
    "oo  owwo    ",
    "o    owwo   ",
    "     owwo   ",
    "      oo    ",
};
constexpr int Width = 12;  // every row of it as long
constexpr int Height = static_cast<int>(Rows.size());

}  // namespace pc::arrow
