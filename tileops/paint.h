// Painting and the operations that change the current tile by colour index.
#pragma once

#include <cstdint>

namespace paint {

void PaintCell(std::uint8_t column, std::uint8_t row);
void FillWithDrawColour();
void CheckerMix();
void CheckerUp();
void CheckerDown();
void BrightenTile();
void DarkenTile();
void RemapBlueRamp();

}  // namespace paint
