// Painting and the operations that change the current tile by colour index.
#pragma once

#include <cstdint>

#include "tileset/tileset.h"

namespace paint {

// The pixel changes themselves, on a tile of their own: the commands below
// apply them to the current tile and show it.
tileset::Tile CheckerMixed(const tileset::Tile& tile, std::uint8_t colour);  // (2i, 2j), (2i+1, 2j+1) := colour
tileset::Tile CheckeredUp(const tileset::Tile& tile);                        // those pixels + 1
tileset::Tile CheckeredDown(const tileset::Tile& tile);                      // those pixels - 1
tileset::Tile Brightened(const tileset::Tile& tile);  // every pixel but the background + 1
tileset::Tile Darkened(const tileset::Tile& tile);    // every pixel but the background - 1
tileset::Tile BlueRampRemapped(const tileset::Tile& tile);  // 84..93 onto 179..188

void PaintCell(std::uint8_t column, std::uint8_t row);
void FillWithDrawColour();
void CheckerMix();
void CheckerUp();
void CheckerDown();
void BrightenTile();
void DarkenTile();
void RemapBlueRamp();

}  // namespace paint
