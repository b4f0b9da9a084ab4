// Transfers from the pictures around the preview's centre into the current tile.
#pragma once

#include <cstdint>

#include "tileset/tileset.h"

namespace neighbour {

// The pixel changes themselves: the tile and the picture placed at a
// position (1..8) of the preview give the tile after the transfer.
tileset::Tile Transferred(const tileset::Tile& tile, const tileset::Tile& picture);  // the picture over it, 0 transparent
tileset::Tile WithEdges(const tileset::Tile& tile, const tileset::Tile& picture, std::uint8_t position);

// The editor's commands: the picture as the preview shows it now, into the
// current tile. A position outside 1..8 changes nothing.
void GetNeighbour(std::uint8_t position);
void TransNeighbour(std::uint8_t position);
void EdgeNeighbour(std::uint8_t position);

}  // namespace neighbour
