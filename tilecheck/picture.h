// The check as a picture: every tile tiled 3x3 with itself, in the set's
// colours, with marks where its wrap seams show and around tiles that have
// a twin.
#pragma once

#include <array>
#include <cstdint>

#include "image/image.h"
#include "tilecheck/check.h"

namespace picture {

constexpr int MinScale = 1;
constexpr int MaxScale = 4;
constexpr int DefaultScale = 2;

// Cells of 3x3 tiles, 5 across and 4 down in tile order as set2png lays
// them out; in tile pixels (times the scale in the picture).
constexpr int Columns = 5;
constexpr int Rows = tileset::TileCount / Columns;
constexpr int Tiling = 3 * tileset::TileSide;  // 60
constexpr int Gap = 6;                          // between cells
constexpr int Border = 3;                       // around them all
constexpr int Width = 2 * Border + Columns * Tiling + (Columns - 1) * Gap;  // 330
constexpr int Height = 2 * Border + Rows * Tiling + (Rows - 1) * Gap;       // 264
static_assert(Columns * Rows == tileset::TileCount);

// The marker colours follow the colours the tiles show, in this order, as
// the last entries of the palette.
enum Marker { Background, Seam, Twin, MarkerCount };
constexpr std::array<image::Colour, MarkerCount> MarkerColours = {{
    {128, 128, 128},  // between and around the cells
    {255, 0, 255},    // over the pixels on both sides of a wrap seam that shows
    {255, 255, 0},    // a frame around a tile that has a twin
}};

// Where cell t's tiling begins, in tile pixels.
constexpr int CellX(int t) { return Border + (t % Columns) * (Tiling + Gap); }
constexpr int CellY(int t) { return Border + (t / Columns) * (Tiling + Gap); }

// A picture of the set's colours and the markers, all of it the background:
// `entry` gives each palette index of the tiles its entry in the picture.
// One entry a colour, in the order of the lowest index that shows it; past
// the room for them, the rarest colours take the nearest that has one.
struct Sheet {
    image::Image image;
    std::array<std::uint8_t, 256> entry{};
    std::uint8_t markers = 0;  // the first marker's entry
    std::uint8_t Marked(Marker m) const { return static_cast<std::uint8_t>(markers + m); }
};
Sheet Blank(const tilecheck::Tiles& tiles, const tilecheck::Palette& palette, std::uint32_t width,
            std::uint32_t height);
// A rectangle in picture pixels.
void Fill(image::Image& image, int x, int y, int width, int height, std::uint8_t index);

image::Image Draw(const tilecheck::Tiles& tiles, const tilecheck::Findings& findings,
                    const tilecheck::Palette& palette, int scale);

}  // namespace picture
