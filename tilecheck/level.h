// What tilecheck finds in a level: the tiles of the set that a Tiled map
// places, the pairs it puts side by side in each layer, each as the two
// arranged tiles, and the twins among the tiles it uses, with what the
// level could do instead of spending a slot on each.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tilecheck/check.h"
#include "tiledmap/map.h"

namespace level {

using tileset::TileCount;
constexpr int Arrangements = 8;
// A placed tile: tile * Arrangements + arrangement; NoTile for a cell of no
// tile of this set, or of a tile of colour 0 alone.
constexpr int Placements = TileCount * Arrangements;
constexpr int NoTile = -1;

// Where something first occurs: the layer (into Map::layers) and the cell
// in the map's own coordinates.
struct Cell {
    std::uint32_t layer = 0;
    std::int64_t x = 0, y = 0;
};
// Cell (x, y) of a layer's data, counted from its bounds' corner.
inline Cell CellOf(std::uint32_t l, const tiledmap::Layer& layer, std::uint32_t x, std::uint32_t y) {
    return {l, layer.bounds.x + static_cast<std::int64_t>(x), layer.bounds.y + static_cast<std::int64_t>(y)};
}

struct Pair {
    int a, b;  // placements
    tilecheck::Side side;
    tilecheck::Exact score;
    std::uint64_t count;
    Cell first;
};

// A used tile that is another used one arranged: its cells could hold the
// other one with the flips that make the same picture.
struct Twin {
    int tile, twin;   // tile < twin; twin = tile after the arrangement
    int arrangement;  // into tilecheck::Arrangements()
    std::uint64_t count;  // the twin's cells
    Cell first;           // the twin's first
};

struct Findings {
    std::uint64_t cells = 0;  // the cells that hold a tile of this set
    std::array<std::uint64_t, TileCount> uses{};
    std::array<Cell, TileCount> firstUse{};
    std::vector<Pair> pairs;  // in the order of their first cells: layer, row, column; right before below
    std::vector<Twin> twins;  // by twin: each twin once, with the lowest tile it repeats
};

// The placement of a raw gid; a tile past the set's 20 is refused.
bool PlacementOf(const tiledmap::Map& map, std::uint32_t raw, const std::array<bool, TileCount>& empty,
                 int& placement);

// The pairs with their scores computed once each, however often they occur.
// False, with the reason, for a tile past the set.
bool Check(const tiledmap::Map& map, const tilecheck::Tiles& tiles, const tilecheck::Findings& set,
           const tilecheck::Palette& palette, Findings& findings, std::string& why);

// The gid that a cell of the copy holds: a twin's cells the tile it
// repeats, with the flips that draw the same picture.
std::uint32_t Replaced(const tiledmap::Map& map, const Findings& findings, std::uint32_t raw);

// A cell named for a person: "(x,y)", with the layer's name when the map
// has more than one layer.
std::string Named(const tiledmap::Map& map, const Cell& cell);
// A layer's name as every line shows a name from outside.
std::string LayerName(const tiledmap::Map& map, const Cell& cell);

}  // namespace level
