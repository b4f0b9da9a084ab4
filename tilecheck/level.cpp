#include "tilecheck/level.h"

#include <algorithm>
#include <cstdio>

#include "platform/host/printable.h"
#include "tilecheck/flips.h"

namespace level {

namespace {

// What each distinct pair needs while the map is walked: how often, and
// where first; its score comes after the walk, once.
struct Tally {
    std::uint64_t count = 0;
    Cell first;
    std::uint64_t order = 0;  // the first cell's place in the walk
};

constexpr std::size_t TallyIndex(int side, int a, int b) {
    return (static_cast<std::size_t>(side) * Placements + static_cast<std::size_t>(a)) * Placements +
           static_cast<std::size_t>(b);
}

}  // namespace

bool PlacementOf(const tiledmap::Map& map, std::uint32_t raw, const std::array<bool, TileCount>& empty,
                 int& placement) {
    const std::int64_t tile = tiledmap::TileOf(map, raw);
    if (tile >= TileCount) return false;
    placement = tile < 0 || empty[static_cast<std::size_t>(tile)]
                    ? NoTile
                    : static_cast<int>(tile) * Arrangements + flips::ArrangementOf(flips::Of(raw));
    return true;
}

namespace {

using Tallies = std::vector<Tally>;

// The walk over every layer: the uses of each tile, and each distinct pair
// side by side with how often and where first.
bool Walk(const tiledmap::Map& map, const std::array<bool, TileCount>& empty, Findings& f, Tallies& tallies,
          std::string& why) {
    std::uint64_t order = 0;
    for (std::uint32_t l = 0; l < map.layers.size(); ++l) {
        const tiledmap::Layer& layer = map.layers[l];
        const std::uint32_t width = layer.bounds.width, height = layer.bounds.height;
        // Each cell's placement is worked out once, the row below read a row
        // ahead of the one it meets.
        std::vector<int> row(width), below(width);
        const auto place = [&](std::uint32_t y, std::vector<int>& into) {
            for (std::uint32_t x = 0; x < width; ++x) {
                const std::uint32_t raw = layer.gids[static_cast<std::size_t>(y) * width + x];
                const std::int64_t tile = raw == 0 ? -1 : tiledmap::TileOf(map, raw);
                if (!PlacementOf(map, raw, empty, into[x])) {
                    why = "tile " + std::to_string(tile) + " at " + Named(map, CellOf(l, layer, x, y)) +
                          ", past the 20 of the set";
                    return false;
                }
                if (tile >= 0 && f.uses[tile]++ == 0) f.firstUse[tile] = CellOf(l, layer, x, y);
                if (tile >= 0) ++f.cells;
            }
            return true;
        };
        if (height > 0 && !place(0, below)) return false;
        for (std::uint32_t y = 0; y < height; ++y) {
            row.swap(below);
            if (y + 1 < height && !place(y + 1, below)) return false;
            for (std::uint32_t x = 0; x < width; ++x) {
                const int a = row[x];
                if (a == NoTile) continue;
                const auto tally = [&](int side, int b) {
                    Tally& t = tallies[TallyIndex(side, a, b)];
                    if (t.count++ == 0) {
                        t.first = CellOf(l, layer, x, y);
                        t.order = order++;
                    }
                };
                if (x + 1 < width && row[x + 1] != NoTile) tally(0, row[x + 1]);
                if (y + 1 < height && below[x] != NoTile) tally(1, below[x]);
            }
        }
    }
    return true;
}

// Each pair that occurs, scored once between its two arranged tiles, in
// the order of their first cells.
std::vector<Pair> Scored(const Tallies& tallies, const tilecheck::Tiles& tiles, const tilecheck::Palette& palette) {
    const auto& arrangements = tilecheck::Arrangements();
    std::vector<tilecheck::Tile> placed(Placements);
    std::array<std::array<int, Placements>, 2> inside{};
    std::array<bool, Placements> made{};
    tilecheck::Scorer scorer(palette);
    const auto arranged = [&](int p) -> const tilecheck::Tile& {
        if (!made[p]) {
            placed[p] = tilecheck::Arranged(tiles[p / Arrangements], arrangements[p % Arrangements]);
            for (tilecheck::Side side : tilecheck::Sides)
                inside[static_cast<int>(side)][p] = scorer.Inside(placed[p], side);
            made[p] = true;
        }
        return placed[p];
    };
    std::vector<std::pair<std::uint64_t, Pair>> found;
    for (int side = 0; side < 2; ++side)
        for (int a = 0; a < Placements; ++a)
            for (int b = 0; b < Placements; ++b) {
                const Tally& t = tallies[TallyIndex(side, a, b)];
                if (t.count == 0) continue;
                const auto s = tilecheck::Sides[side];
                const tilecheck::Tile& ta = arranged(a);
                const tilecheck::Tile& tb = arranged(b);
                found.push_back({t.order, {a, b, s, scorer.Score(ta, inside[side][a], tb, inside[side][b], s),
                                           t.count, t.first}});
            }
    std::sort(found.begin(), found.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<Pair> pairs;
    for (const auto& [order, pair] : found) pairs.push_back(pair);
    return pairs;
}

// Twins among the used tiles: each twin with the lowest used tile it
// repeats, which the set's check finds first, by the twin's number.
std::vector<Twin> InUse(const tilecheck::Findings& set, const Findings& f) {
    std::vector<Twin> twins;
    std::array<bool, TileCount> taken{};
    for (const tilecheck::Twin& twin : set.twins) {
        if (f.uses[twin.a] == 0 || f.uses[twin.b] == 0 || taken[twin.b] || taken[twin.a]) continue;
        taken[twin.b] = true;
        twins.push_back({twin.a, twin.b, twin.arrangement, f.uses[twin.b], f.firstUse[twin.b]});
    }
    std::sort(twins.begin(), twins.end(), [](const Twin& x, const Twin& y) { return x.twin < y.twin; });
    return twins;
}

}  // namespace

bool Check(const tiledmap::Map& map, const tilecheck::Tiles& tiles, const tilecheck::Findings& set,
           const tilecheck::Palette& palette, Findings& f, std::string& why) {
    f = Findings{};
    Tallies tallies(2 * Placements * Placements);
    if (!Walk(map, set.empty, f, tallies, why)) return false;
    f.pairs = Scored(tallies, tiles, palette);
    f.twins = InUse(set, f);
    return true;
}

std::uint32_t Replaced(const tiledmap::Map& map, const Findings& findings, std::uint32_t raw) {
    const std::int64_t tile = tiledmap::TileOf(map, raw);
    for (const Twin& twin : findings.twins) {
        if (tile != twin.twin) continue;
        // The cell shows the twin arranged as its flips say, and the twin is
        // the tile arranged: the tile with both arrangements, one after the
        // other.
        const int shown = flips::Composed(flips::ArrangementOf(flips::Of(raw)), twin.arrangement);
        return flips::Bits(flips::FlipsOf(shown)) | (raw & tiledmap::kHexTurn) |
               (map.tileset().firstgid + static_cast<std::uint32_t>(twin.tile));
    }
    return raw;
}

std::string LayerName(const tiledmap::Map& map, const Cell& cell) {
    return host::Printable(map.layers[cell.layer].name);
}

std::string Named(const tiledmap::Map& map, const Cell& cell) {
    const std::string at = "(" + std::to_string(cell.x) + "," + std::to_string(cell.y) + ")";
    if (map.layers.size() < 2) return at;
    return "\"" + LayerName(map, cell) + "\" " + at;
}

}  // namespace level
