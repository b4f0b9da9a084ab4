// Tiled's flips as the editor's arrangements. A gid's top bits flip the
// tile as Tiled draws it: the diagonal as a swap of x and y first, then the
// horizontal, then the vertical; every one of the eight results is one of
// the arrangements that tilecheck knows by the editor's commands.
#pragma once

#include <array>
#include <cstdint>

#include "tilecheck/check.h"
#include "tiledmap/map.h"

namespace flips {

// The three flips in a gid's top bits, 0..7: horizontal 4, vertical 2,
// diagonal 1, as (gid >> 29) & 7.
using Flips = int;
constexpr int Combinations = 8;
constexpr int Shift = 29;
constexpr Flips Horizontal = 4, Vertical = 2, Diagonal = 1;
constexpr Flips Of(std::uint32_t gid) { return static_cast<Flips>(gid >> Shift) & 7; }
constexpr std::uint32_t Bits(Flips f) { return static_cast<std::uint32_t>(f) << Shift; }
static_assert(Bits(Horizontal) == tiledmap::kFlipHorizontal && Bits(Vertical) == tiledmap::kFlipVertical &&
              Bits(Diagonal) == tiledmap::kFlipDiagonal);

// A tile as Tiled draws it with those flips.
tilecheck::Tile Drawn(const tilecheck::Tile& tile, Flips f);

// The arrangement (into tilecheck::Arrangements()) that the flips make.
int ArrangementOf(Flips f);
// The flips that make an arrangement.
Flips FlipsOf(int arrangement);
// The arrangement of `outer` applied after `inner`.
int Composed(int outer, int inner);

// "Tiled's horizontal flip", "Tiled's horizontal and vertical flips",
// "no flip".
const char* Named(Flips f);

}  // namespace flips
