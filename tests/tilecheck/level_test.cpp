// The level's check on maps built here as plain data: Tiled's flips against
// their own definition, the pairs, counts and first cells of an infinite
// map's layers, a pair scored as the set's check scores its tiles, and the
// copy's gids drawing every cell as before.
#include <gtest/gtest.h>

#include <random>

#include "tilecheck/flips.h"
#include "tilecheck/level.h"
#include "tilecheck/levelreport.h"

namespace {

using tilecheck::Side;
using tilecheck::Tile;
using tilecheck::Tiles;
const tilecheck::Palette& Editor = editorpalette::EditorPalette;
constexpr std::uint32_t H = tiledmap::kFlipHorizontal, V = tiledmap::kFlipVertical, D = tiledmap::kFlipDiagonal;

Tile Noise(unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(1, 127);
    Tile t{};
    for (auto& p : t) p = static_cast<std::uint8_t>(value(random));
    return t;
}

// Pixel (x, y) of the tile as Tiled's documentation states its flips for a
// cell: the diagonal swaps x and y first, then the horizontal mirrors x,
// then the vertical mirrors y; the cell's pixel is the tile's pixel there.
std::uint8_t TiledPixel(const Tile& t, std::uint32_t gid, int x, int y) {
    int u = x, v = y;
    if (gid & V) v = 19 - v;
    if (gid & H) u = 19 - u;
    if (gid & D) std::swap(u, v);
    return t[v * 20 + u];
}

TEST(Flips, EachCombinationIsTheArrangementThatDrawsIt) {
    const Tile tile = Noise(1);
    std::set<int> arrangements;
    for (std::uint32_t bits : {0u, H, V, D, H | V, H | D, V | D, H | V | D}) {
        const int k = flips::ArrangementOf(flips::Of(bits));
        arrangements.insert(k);
        const Tile arranged = tilecheck::Arranged(tile, tilecheck::Arrangements()[k]);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(arranged[y * 20 + x], TiledPixel(tile, bits, x, y)) << std::hex << bits << " " << x << "," << y;
        EXPECT_EQ(flips::Bits(flips::FlipsOf(k)), bits);
        // The hexagonal turn means nothing here.
        EXPECT_EQ(flips::ArrangementOf(flips::Of(bits | tiledmap::kHexTurn)), k);
    }
    EXPECT_EQ(arrangements.size(), 8u);
    EXPECT_STREQ(tilecheck::Arrangements()[flips::ArrangementOf(flips::Horizontal)].name, "mirror");
    EXPECT_STREQ(tilecheck::Arrangements()[flips::ArrangementOf(flips::Vertical)].name, "flip");
}

tiledmap::Map MapOf(std::vector<tiledmap::Layer> layers, bool infinite = false) {
    tiledmap::Map map;
    map.tilesets.resize(2);
    map.tilesets[0].firstgid = 5;
    map.tilesets[0].tilecount = 20;
    map.tilesets[1].firstgid = 25;
    map.tilesets[1].tilecount = 4;
    map.layers = std::move(layers);
    map.infinite = infinite;
    map.bounds = map.layers.front().bounds;
    map.width = map.bounds.width;
    map.height = map.bounds.height;
    return map;
}

struct Fixture {
    Tiles tiles{};
    tilecheck::Findings set;
    Fixture() {
        tiles[0] = Noise(2);
        tiles[1] = Noise(3);
        tiles[2] = tilecheck::Arranged(tiles[1], tilecheck::Arrangements()[4]);  // 1 mirrored
        tiles[3] = tilecheck::Arranged(tiles[1], tilecheck::Arrangements()[1]);  // 1 rotated
        tiles[4] = tilecheck::Arranged(tiles[0], tilecheck::Arrangements()[5]);  // 0 flipped, never used
        // 5: empty; the rest noise of their own.
        for (int t = 6; t < 20; ++t) tiles[t] = Noise(10 + t);
        set = tilecheck::Check(tiles, Editor);
    }
};

// Gid of tile t of the set (firstgid 5) with flips.
constexpr std::uint32_t G(int t, std::uint32_t f = 0) { return (5 + static_cast<std::uint32_t>(t)) | f; }

TEST(Level, PairsCountsAndFirstCellsOfAnInfiniteMap) {
    Fixture fx;
    // Two layers at negative coordinates; a gid of the other tileset and
    // the empty tile 5 make no pairs.
    const tiledmap::Layer ground{"ground", {-2, -1, 3, 2},
                                 {G(0), G(1, H), G(0), G(0), G(1, H), 25}};
    const tiledmap::Layer top{"top", {-2, -1, 3, 2}, {G(5), G(2), 0, G(3, V | D), G(2), G(0)}};
    const tiledmap::Map map = MapOf({ground, top}, true);
    level::Findings f;
    std::string why;
    ASSERT_TRUE(level::Check(map, fx.tiles, fx.set, Editor, f, why)) << why;
    EXPECT_EQ(f.cells, 10u);
    EXPECT_EQ(f.uses[0], 4u);
    EXPECT_EQ(f.uses[1], 2u);
    EXPECT_EQ(f.uses[2], 2u);
    EXPECT_EQ(f.uses[5], 1u);
    EXPECT_EQ(f.firstUse[3].layer, 1u);
    EXPECT_EQ(f.firstUse[3].x, -2);
    EXPECT_EQ(f.firstUse[3].y, 0);

    const int mirror = 4;
    const auto P = [](int tile, int arrangement) { return tile * 8 + arrangement; };
    struct Want {
        int a, b;
        Side side;
        std::uint64_t count;
        std::uint32_t layer;
        std::int64_t x, y;
    } want[] = {
        {P(0, 0), P(1, mirror), Side::Right, 2, 0, -2, -1},
        {P(0, 0), P(0, 0), Side::Below, 1, 0, -2, -1},
        {P(1, mirror), P(0, 0), Side::Right, 1, 0, -1, -1},
        {P(1, mirror), P(1, mirror), Side::Below, 1, 0, -1, -1},
        {P(2, 0), P(2, 0), Side::Below, 1, 1, -1, -1},
        {P(3, flips::ArrangementOf(flips::Of(V | D))), P(2, 0), Side::Right, 1, 1, -2, 0},
        {P(2, 0), P(0, 0), Side::Right, 1, 1, -1, 0},
    };
    ASSERT_EQ(f.pairs.size(), std::size(want));
    for (std::size_t i = 0; i < std::size(want); ++i) {
        const level::Pair& p = f.pairs[i];
        EXPECT_EQ(p.a, want[i].a) << i;
        EXPECT_EQ(p.b, want[i].b) << i;
        EXPECT_EQ(p.side, want[i].side) << i;
        EXPECT_EQ(p.count, want[i].count) << i;
        EXPECT_EQ(p.first.layer, want[i].layer) << i;
        EXPECT_EQ(p.first.x, want[i].x) << i;
        EXPECT_EQ(p.first.y, want[i].y) << i;
        // The same score as the arranged tiles beside each other.
        const Tile a = tilecheck::Arranged(fx.tiles[p.a / 8], tilecheck::Arrangements()[p.a % 8]);
        const Tile b = tilecheck::Arranged(fx.tiles[p.b / 8], tilecheck::Arrangements()[p.b % 8]);
        EXPECT_EQ(p.score.Hundredths(), tilecheck::SeamScore(a, b, p.side, Editor)) << i;
    }

    // 2 and 3 are 1 arranged, all three used; 4 is 0 flipped but unused.
    ASSERT_EQ(f.twins.size(), 2u);
    EXPECT_EQ(f.twins[0].tile, 1);
    EXPECT_EQ(f.twins[0].twin, 2);
    EXPECT_EQ(f.twins[0].count, 2u);
    EXPECT_EQ(f.twins[1].twin, 3);
    EXPECT_EQ(f.twins[1].first.layer, 1u);
    const std::string report = levelreport::Report("level.tmx", "fix.set", map, f);
    EXPECT_NE(report.find("tile 2 is tile 1 mirrored: with Tiled's horizontal flip on tile 1 in its 2 cells, "
                          "tile 2's slot is free\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("level.tmx: infinite, cells from (-2,-1) to (0,0), 2 layers; 10 cells of fix.set\n"),
              std::string::npos)
        << report;
}

TEST(Level, TheCopyDrawsEveryCellAsBefore) {
    Fixture fx;
    // Each twin in each of the eight flips, and cells that stay.
    std::vector<std::uint32_t> gids;
    for (int twin : {2, 3})
        for (std::uint32_t f : {0u, H, V, D, H | V, H | D, V | D, H | V | D}) gids.push_back(G(twin, f));
    gids.push_back(G(1, V));
    gids.push_back(G(0, H));
    gids.push_back(26 | H);
    gids.push_back(0);
    const tiledmap::Map map = MapOf({{"ground", {0, 0, 4, 5}, gids}});
    level::Findings f;
    std::string why;
    ASSERT_TRUE(level::Check(map, fx.tiles, fx.set, Editor, f, why)) << why;
    for (std::uint32_t raw : gids) {
        const std::uint32_t copy = level::Replaced(map, f, raw);
        const std::int64_t before = tiledmap::TileOf(map, raw), after = tiledmap::TileOf(map, copy);
        if (before == 2 || before == 3) {
            EXPECT_EQ(after, 1) << std::hex << raw;
        } else {
            EXPECT_EQ(copy, raw) << std::hex << raw;
            continue;
        }
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(TiledPixel(fx.tiles[after], copy, x, y), TiledPixel(fx.tiles[before], raw, x, y))
                    << std::hex << raw << " -> " << copy;
    }
}

TEST(Level, ATilePastTheSetIsRefused) {
    Fixture fx;
    tiledmap::Map map = MapOf({{"ground", {0, 0, 2, 1}, {G(0), G(3)}}});
    map.tilesets[0].tilecount = 0;  // a .csv's: the set decides
    map.layers[0].gids[1] = G(20);
    level::Findings f;
    std::string why;
    EXPECT_FALSE(level::Check(map, fx.tiles, fx.set, Editor, f, why));
    EXPECT_EQ(why, "tile 20 at (1,0), past the 20 of the set");
}

}  // namespace
