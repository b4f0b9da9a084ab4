// Moves of the current tile's pixels: turns, mirrors and wrapped scrolls.
#pragma once

#include <cstdint>

namespace transform {

void RotateTile();
void MirrorTile();
void FlipTile();
void ShiftTile(std::uint8_t direction);  // 1 left, 2 up, 3 right, 4 down

}  // namespace transform
