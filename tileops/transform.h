// Moves of the current tile's pixels: turns, mirrors and wrapped scrolls.
#pragma once

#include <cstdint>

#include "tileset/tileset.h"

namespace transform {

// The turns themselves, on a tile of their own: the editor's commands below
// apply them to the current tile and show it; programs without a screen
// call them directly.
tileset::Tile Rotated(const tileset::Tile& tile);   // clockwise: top-left goes top-right
tileset::Tile Mirrored(const tileset::Tile& tile);  // left and right swapped
tileset::Tile Flipped(const tileset::Tile& tile);   // top and bottom swapped
// Scrolled by one pixel with wrap-round: 1 left, 2 up, 3 right, 4 down; any
// other direction leaves the tile as it is.
tileset::Tile Shifted(const tileset::Tile& tile, std::uint8_t direction);

void RotateTile();
void MirrorTile();
void FlipTile();
void ShiftTile(std::uint8_t direction);  // 1 left, 2 up, 3 right, 4 down

}  // namespace transform
