// tilecheck's level check on any map that the map reader takes (the first
// byte chooses .tmx, .tmj or .csv, as for the reader's own target, the map
// using a tileset of the set's shape): every adjacency of the layers is
// counted in exactly one pair, each pair scores as its two arranged tiles
// do, the copy's gid of each cell draws the cell as before, and the picture
// of a small level is drawn whole.
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include "fuzz/scratch.h"
#include "tilecheck/flips.h"
#include "tilecheck/level.h"
#include "tilecheck/levelpicture.h"
#include "tiledmap/map.h"

namespace {

constexpr const char* kTsx =
    "<tileset name=\"set\" tilewidth=\"20\" tileheight=\"20\" tilecount=\"20\" columns=\"5\">"
    "<image source=\"set.png\" width=\"100\" height=\"80\"/></tileset>\n";

// Tiles of noise, two of them twins of another, one empty.
tilecheck::Tiles Fixture() {
    std::mt19937 random(3);
    tilecheck::Tiles tiles{};
    for (int t = 0; t < tileset::TileCount; ++t)
        for (auto& p : tiles[t]) p = static_cast<std::uint8_t>(random() % 128 + 1);
    tiles[4] = tilecheck::Arranged(tiles[2], tilecheck::Arrangements()[4]);
    tiles[9] = tilecheck::Arranged(tiles[2], tilecheck::Arrangements()[6]);
    tiles[7] = {};
    return tiles;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::EnterScratchDirectory("level-fuzz");
    if (size == 0) return 0;
    static constexpr const char* kExtensions[] = {"tmx", "tmj", "csv"};
    const std::string ext = data[0] == 'x' ? "tmx" : data[0] == 'j' ? "tmj" : data[0] == 'c' ? "csv"
                                                                          : kExtensions[data[0] % 3];
    fuzzing::WriteWhole("set.tsx", reinterpret_cast<const std::uint8_t*>(kTsx), std::string(kTsx).size());
    const std::string path = "map." + ext;
    fuzzing::WriteWhole(path.c_str(), data + 1, size - 1);
    tiledmap::Map map;
    std::string why;
    if (!tiledmap::Load(path, "", map, why)) return 0;

    static const tilecheck::Tiles tiles = Fixture();
    static const tilecheck::Findings set = tilecheck::Check(tiles, editorpalette::EditorPalette);
    level::Findings f;
    if (!level::Check(map, tiles, set, editorpalette::EditorPalette, f, why)) {
        if (why.empty() || why.find('\n') != std::string::npos) abort();
        return 0;
    }

    // Every adjacency of two placed tiles, counted here once more.
    std::uint64_t adjacent = 0, cells = 0;
    for (const tiledmap::Layer& layer : map.layers)
        for (std::uint32_t y = 0; y < layer.bounds.height; ++y)
            for (std::uint32_t x = 0; x < layer.bounds.width; ++x) {
                const auto at = [&](std::uint32_t cx, std::uint32_t cy) {
                    int p = level::NoTile;
                    if (!level::PlacementOf(map, layer.gids[std::size_t{cy} * layer.bounds.width + cx], set.empty, p))
                        abort();
                    return p;
                };
                const std::uint32_t raw = layer.gids[std::size_t{y} * layer.bounds.width + x];
                if (tiledmap::TileOf(map, raw) >= 0) ++cells;
                if (at(x, y) == level::NoTile) continue;
                if (x + 1 < layer.bounds.width && at(x + 1, y) != level::NoTile) ++adjacent;
                if (y + 1 < layer.bounds.height && at(x, y + 1) != level::NoTile) ++adjacent;
                // The copy's gid draws the cell's picture.
                const std::uint32_t copy = level::Replaced(map, f, raw);
                const auto& shown = tiles[tiledmap::TileOf(map, raw)];
                const auto& after = tiles[tiledmap::TileOf(map, copy)];
                if (flips::Drawn(after, flips::Of(copy)) != flips::Drawn(shown, flips::Of(raw))) abort();
            }
    std::uint64_t counted = 0;
    for (const level::Pair& pair : f.pairs) {
        counted += pair.count;
        const auto& arrangements = tilecheck::Arrangements();
        const auto a = tilecheck::Arranged(tiles[pair.a / level::Arrangements], arrangements[pair.a % level::Arrangements]);
        const auto b = tilecheck::Arranged(tiles[pair.b / level::Arrangements], arrangements[pair.b % level::Arrangements]);
        if (pair.score.Hundredths() != tilecheck::SeamScore(a, b, pair.side, editorpalette::EditorPalette)) abort();
    }
    if (counted != adjacent || cells != f.cells) abort();

    image::Image picture;
    const std::uint64_t area = std::uint64_t{map.bounds.width} * map.bounds.height;
    if (area > 0 && area <= 4096 &&
        !levelpicture::Draw(map, tiles, set, f, editorpalette::EditorPalette, 1, picture, why))
        abort();
    return 0;
}
