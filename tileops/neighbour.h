// Transfers from the pictures around the preview's centre into the current tile.
#pragma once

#include <cstdint>

namespace neighbour {

void GetNeighbour(std::uint8_t position);
void TransNeighbour(std::uint8_t position);
void EdgeNeighbour(std::uint8_t position);

}  // namespace neighbour
