/*
 * Translates between three-bit flip combinations and the arrangements of tilecheck, by comparing
 * pictures instead of by formula. Two probe tiles are drawn under each combination, and the
 * arrangement that gives the same two pictures is its match. The results go into tables built on
 * the first lookup, which later lookups only index. Drawing a tile and naming a combination need
 * no tables.
 */
#include "tilecheck/flips.h"

#include <stdexcept>

namespace flips {

namespace {

using tilecheck::Tile;
using tileset::TileSide;
constexpr int Last = TileSide - 1;

// Two tiles whose pixels are their column and their row: an arrangement is
// known by where it takes both.
struct Probe {
    // One tile is not enough: a top-to-bottom flip leaves columns unchanged, and only rows tells
    // it from no flip.
    Tile columns, rows;
};

Probe MakeProbe() {
    Probe p;
    for (int y = 0; y < TileSide; ++y)
        for (int x = 0; x < TileSide; ++x) {
            p.columns[y * TileSide + x] = static_cast<std::uint8_t>(x);
            p.rows[y * TileSide + x] = static_cast<std::uint8_t>(y);
        }
    return p;
}

// Made when a map is first checked, not at every start.
const Probe& TheProbe() {
    static const Probe probe = MakeProbe();
    return probe;
}

// The arrangement that takes the probe to these two tiles.
int Found(const Tile& columns, const Tile& rows) {
    const Probe& probe = TheProbe();
    const auto& arrangements = tilecheck::Arrangements();
    for (int k = 0; k < static_cast<int>(arrangements.size()); ++k)
        if (tilecheck::Arranged(probe.columns, arrangements[k]) == columns &&
            tilecheck::Arranged(probe.rows, arrangements[k]) == rows)
            return k;
    // Thrown while the tables are being built, this leaves them unbuilt, and the next lookup tries
    // again.
    throw std::logic_error("a placement that is no arrangement");
}

// arrangementOf and flipsOf are inverses of each other. In composed[outer][inner] the inner
// arrangement is applied first.
struct Tables {
    std::array<int, Combinations> arrangementOf{};
    std::array<Flips, Combinations> flipsOf{};
    std::array<std::array<int, Combinations>, Combinations> composed{};
};

const Tables& TheTables() {
    static const Tables tables = [] {
        Tables t;
        const Probe& probe = TheProbe();
        const auto& arrangements = tilecheck::Arrangements();
        for (Flips f = 0; f < Combinations; ++f) {
            t.arrangementOf[f] = Found(Drawn(probe.columns, f), Drawn(probe.rows, f));
            // The eight combinations give eight different pictures, so every entry is filled
            // exactly once.
            t.flipsOf[t.arrangementOf[f]] = f;
        }
        // Outer 1 after inner 3 is four quarter turns, which is found as 0, "same".
        for (int outer = 0; outer < Combinations; ++outer)
            for (int inner = 0; inner < Combinations; ++inner)
                t.composed[outer][inner] =
                    Found(tilecheck::Arranged(tilecheck::Arranged(probe.columns, arrangements[inner]), arrangements[outer]),
                          tilecheck::Arranged(tilecheck::Arranged(probe.rows, arrangements[inner]), arrangements[outer]));
        return t;
    }();
    return tables;
}

}  // namespace

// Looks up the source of each output pixel. With Diagonal and Horizontal, output (0, 0) goes to
// (19, 0), then swapped to (0, 19): the bottom left pixel comes to the top left, a clockwise
// quarter turn.
Tile Drawn(const Tile& tile, Flips f) {
    Tile out;
    for (int y = 0; y < TileSide; ++y)
        for (int x = 0; x < TileSide; ++x) {
            // Undone in the reverse order: the vertical, the horizontal,
            // then the swap.
            int sx = x, sy = y;
            if (f & Vertical) sy = Last - sy;
            if (f & Horizontal) sx = Last - sx;
            if (f & Diagonal) std::swap(sx, sy);
            out[y * TileSide + x] = tile[sy * TileSide + sx];
        }
    return out;
}

int ArrangementOf(Flips f) { return TheTables().arrangementOf[f & 7]; }
// Unlike flips, arrangements are not masked, here or in Composed(): they must be 0 to 7.
Flips FlipsOf(int arrangement) { return TheTables().flipsOf[arrangement]; }
int Composed(int outer, int inner) { return TheTables().composed[outer][inner]; }

const char* Named(Flips f) {
    static constexpr std::array<const char*, Combinations> names = {
        "no flip",
        "Tiled's diagonal flip",
        "Tiled's vertical flip",
        "Tiled's vertical and diagonal flips",
        "Tiled's horizontal flip",
        "Tiled's horizontal and diagonal flips",
        "Tiled's horizontal and vertical flips",
        "Tiled's horizontal, vertical and diagonal flips",
    };
    // The names stand in the order of the bits, so 3 joins the names at 1 and 2.
    return names[f & 7];
}

}  // namespace flips
