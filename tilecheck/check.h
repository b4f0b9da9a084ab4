// What tilecheck finds in a set: how well each tile meets each other tile
// (and itself) to the right and below, and which tiles repeat another one
// under the editor's turns, mirror and flip.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "screen/editorpalette.h"
#include "tileset/tileset.h"

namespace tilecheck {

using tileset::Tile;
using Tiles = std::array<Tile, tileset::TileCount>;
using Palette = editorpalette::Palette;

Tiles TilesOf(const std::uint8_t* setBytes);  // the 8000 bytes of a set file
bool Empty(const Tile& tile);                 // every pixel the background, 0

// --- Seams. B placed to the right of A, or below it.
enum class Side { Right, Below };
constexpr std::array<Side, 2> Sides = {Side::Right, Side::Below};
const char* SideName(Side side);  // "right", "below"

// A seam's score in hundredths, rounded half up:
//   across = mean difference of the 20 pixel pairs that meet at the seam
//   inside = each tile's strongest line, the largest mean difference of two
//            neighbouring columns (rows, below) in it; the smaller of A's and B's
//   score  = max(0, across - inside) / (inside + Floor)
// each difference the distance of the nearest-colour rule between the two
// pixels' colours. A seam is weighed against the lines the tiles hold
// themselves, so that a busy texture or joints on the edge make no seam;
// Floor keeps a faint step on a flat tile from scoring high.
constexpr int Floor = 4;
constexpr int Shows = 100;  // the score at which a seam shows: 1.00
int SeamScore(const Tile& a, const Tile& b, Side side, const Palette& palette);

// "12.34"
std::string ScoreText(int hundredths);
// A score written with at most two decimals ("1", "0.5", "0.25").
bool ParseScore(const std::string& text, int& hundredths);

// --- Twins: the eight arrangements that the editor's commands reach, each
// as the commands that make it, shortest first.
enum class Command { Rotate, Mirror, Flip };
struct Arrangement {
    const char* name;  // the commands in order, comma-separated; "same" for none
    std::vector<Command> commands;
};
const std::vector<Arrangement>& Arrangements();
Tile Arranged(const Tile& tile, const Arrangement& arrangement);

struct Twin {
    int a, b;         // a < b
    int arrangement;  // into Arrangements(): the first that turns A into B
};

// --- The whole check of a set. Empty tiles take part in neither check.
struct Findings {
    std::array<bool, tileset::TileCount> empty{};
    // score[side][a][b]: B beside A on that side; only for non-empty tiles.
    std::array<std::array<std::array<int, tileset::TileCount>, tileset::TileCount>, 2> score{};
    std::vector<Twin> twins;

    int Score(Side side, int a, int b) const { return score[static_cast<int>(side)][a][b]; }
};
Findings Check(const Tiles& tiles, const Palette& palette);

}  // namespace tilecheck
