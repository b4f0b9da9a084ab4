// The 256 colours that tiledit shows, as plain data: the interface ramps and
// the tile colours that the editor screen programs into the DAC, so that
// programs without a DAC (the PNG tools) show a set in the same colours.
#pragma once

#include <array>
#include <cstdint>

namespace editorpalette {

struct Rgb {
    std::uint8_t red = 0, green = 0, blue = 0;  // 6-bit DAC components, 0..63
    friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};
using Palette = std::array<Rgb, 256>;

// Entries that SetupPalette writes and that a tile shows in its own colours.
constexpr int TileColoursFirst = 1;
constexpr int TileColoursLast = 127;
// The colour chooser offers entries ChooserFirst to ChooserLast,
// ChooserColumns to a row; the tile colours begin it.
constexpr std::uint8_t ChooserFirst = 64;
constexpr int ChooserColumns = 5;
constexpr int ChooserRows = 25;
constexpr std::uint8_t ChooserLast = ChooserFirst + ChooserColumns * ChooserRows - 1;  // 188
// The entries that a game's palette takes when tiledit shows the tiles in
// it (tiledit --palette): the tile and chooser colours and the black ones
// between, not the background or the ramps.
constexpr int GameColoursFirst = 1;
constexpr int GameColoursLast = 240;
// The three interface ramps of five entries each.
constexpr int RampsFirst = 241;
constexpr int RampsLast = 255;

namespace detail {

constexpr Rgb Of(int red, int green, int blue) {
    return Rgb{static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green), static_cast<std::uint8_t>(blue)};
}

constexpr Palette Make() {
    Palette p{};
    for (int i = 1; i <= 5; ++i) {
        p[240 + i] = Of(35 - 5 * i, 5, 5);
        p[245 + i] = Of(35 - 6 * i, 45 - 8 * i, 55 - 10 * i);
        p[250 + i] = Of(10 * i + 5, 5 * i + 5, i + 5);
    }
    for (int i = 1; i <= 63; ++i) p[i] = i == 31 ? Of(63, 45, 63) : Of(i, 50, 60);
    for (int k = 0; k < 10; ++k) p[64 + k] = Of(4 * k + 17, 4 * k + 17, 4 * k + 17);  // grey
    for (int k = 0; k < 10; ++k) p[74 + k] = Of(k, 4 * k + 25, k);                    // green
    for (int k = 0; k < 10; ++k) p[84 + k] = Of(k, k, 4 * k + 25);                    // blue
    for (int k = 0; k < 10; ++k) p[94 + k] = Of(3 * k + 30, 2 * k + 15, k + 7);       // brown
    for (int k = 0; k < 5; ++k) p[104 + k] = Of(3 * k + 30, k, k);                    // red
    for (int k = 0; k < 2; ++k) p[109 + k] = Of(3 * k + 7, 3 * k + 7, 3 * k + 10);
    for (int m = 2; m <= 3; ++m) p[109 + m] = Of(6 * m + 40, 6 * m + 40, 63);
    p[113] = Of(63, 63, 63);
    for (int k = 0; k < 3; ++k) p[114 + k] = Of(6 * k + 15, 3 * k + 7, 2 * k + 2);
    for (int k = 0; k < 2; ++k) p[117 + k] = Of(5 * k + 30, 3 * k, 6 * k + 30);
    for (int k = 0; k < 5; ++k) p[119 + k] = Of(5 * k + 35, 6 * k + 35, 2 * k);  // yellow
    for (int k = 0; k < 4; ++k) p[124 + k] = Of(2 * k, 5 * k + 35, 6 * k + 35);  // cyan
    return p;
}

}  // namespace detail

// The palette as the editor screen leaves it when it is first drawn: entry
// 0 (the background) black, 128..240 black.
constexpr Palette EditorPalette = detail::Make();

}  // namespace editorpalette
