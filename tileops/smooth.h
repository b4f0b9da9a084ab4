// Smoothing on the colours the pixels show, mapped back to the palette.
#pragma once

#include <array>
#include <cstdint>

#include "screen/editorpalette.h"
#include "tileset/tileset.h"

namespace smooth {

using editorpalette::Palette;

// The DAC's 256 colours as they are now. The smoothings read them once:
// nothing they do changes the palette, so every colour they look up is the
// one the DAC holds at that moment.
Palette ReadPalette();

// The nearest of the background and the chooser's colours in `palette`
// (the DAC's, as ReadPalette gives them, for the editor).
std::uint8_t NearestColour(const Palette& palette, std::uint8_t r, std::uint8_t g, std::uint8_t b);

// Called before each pixel is computed, in the order they are visited: all
// rows of column 0, then of column 1, and so on.
using PixelHook = void (*)(int column, int row);

// The tile as if it were laid edge to edge with copies of itself.
tileset::Tile SmoothedWrap(const tileset::Tile& tile, const Palette& palette, PixelHook before = nullptr);

// What the preview shows of the tile and the pictures around it: the tile's
// 20x20 pixels with a ring of one pixel from its neighbours, (x, y) of the
// tile at [(y + 1) * 22 + x + 1].
constexpr int AroundSide = tileset::TileSide + 2;
using Around = std::array<std::uint8_t, AroundSide * AroundSide>;
// The tile blended into that picture.
tileset::Tile SmoothedAmong(const Around& shown, const Palette& palette, PixelHook before = nullptr);

// The editor's commands: the current tile smoothed, with the rising tone
// while it is computed, then shown.
void SmoothWrap();
void SmoothNeighbours();

}  // namespace smooth
