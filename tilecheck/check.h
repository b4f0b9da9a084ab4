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

// The score as the fraction it is, num / den, before rounding: the sums
// over the 20 pairs of a line, max(0, across - inside) / (inside + 20 Floor).
struct Exact {
    int num = 0, den = 1;
    int Hundredths() const { return (200 * num + den) / (2 * den); }  // rounded half up
};

// Scores of many seams with one table of colour distances: the distance
// of two palette indices is worked out once.
class Scorer {
public:
    explicit Scorer(const Palette& palette);
    // Each tile's strongest line inside, across the seam's direction: a sum
    // over the 20 pairs of two neighbouring columns (rows, below).
    int Inside(const Tile& t, Side side);
    // A beside B: with their Inside() already known.
    Exact Score(const Tile& a, int insideA, const Tile& b, int insideB, Side side);
    Exact Score(const Tile& a, const Tile& b, Side side) { return Score(a, Inside(a, side), b, Inside(b, side), side); }

private:
    int Distance(std::uint8_t p, std::uint8_t q);
    const Palette& palette_;
    std::vector<std::int16_t> known_;
};

// "12.34"
std::string ScoreText(int hundredths);

// A threshold: any decimal number, kept as its digits so that a score is
// compared with it exactly ("2.665", "11.000", "0.5").
struct Threshold {
    std::string whole = "0";  // without leading zeros
    std::string part;         // the decimals, without trailing zeros
    // Shown with at least two decimals, as scores are.
    std::string Text() const;
    friend bool operator<(const Threshold& x, const Threshold& y);
};
bool ParseThreshold(const std::string& text, Threshold& threshold);
// Whether the unrounded score is above the threshold.
bool Above(const Exact& score, const Threshold& threshold);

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
    // The wraps' scores unrounded, wrap[side][t]: a tile beside itself.
    std::array<std::array<Exact, tileset::TileCount>, 2> wrap{};
    std::vector<Twin> twins;

    int Score(Side side, int a, int b) const { return score[static_cast<int>(side)][a][b]; }
};
Findings Check(const Tiles& tiles, const Palette& palette);

}  // namespace tilecheck
