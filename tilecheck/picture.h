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

image::Image Draw(const tilecheck::Tiles& tiles, const tilecheck::Findings& findings,
                    const tilecheck::Palette& palette, int scale);

}  // namespace picture
