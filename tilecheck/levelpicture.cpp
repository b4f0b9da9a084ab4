/*
 * Paints each layer's cells into a palette image at a whole-number scale, then walks the layers a
 * second time to mark the seams whose pairs score at least tilecheck::Shows. No score is worked
 * out here: they come from findings.pairs, so the findings must be those of level::Check for the
 * same map, tiles and set. The marks wait until all the tiles are down, or a later layer would
 * paint over them. The caller's image is assigned only at the end, so a refusal leaves it as it
 * was.
 */
#include "tilecheck/levelpicture.h"

#include <vector>

#include "tilecheck/flips.h"
#include "tilecheck/picture.h"

namespace levelpicture {

namespace {

using tileset::TileSide;

// Whether the pair of placements shows, by side, a then b.
using Showing = std::vector<bool>;

// Side 0 is a pair left to right, side 1 one above the other. With 160 placements, side 1, a 9 and
// b 3 give (160 + 9) * 160 + 3 = 27043. NoTile has no place here, so callers must skip it first.
std::size_t At(int side, int a, int b) {
    return (static_cast<std::size_t>(side) * level::Placements + static_cast<std::size_t>(a)) * level::Placements +
           static_cast<std::size_t>(b);
}

}  // namespace

bool Draw(const tiledmap::Map& map, const tilecheck::Tiles& tiles, const tilecheck::Findings& set,
          const level::Findings& findings, const tilecheck::Palette& palette, int scale, image::Image& image,
          std::string& why) {
    // The scale must be at least 1, as it is a divisor further down. Sizes are 64-bit here, and
    // the narrowing to 32 bits below relies on the limit being tested first.
    const std::uint64_t side = static_cast<std::uint64_t>(TileSide) * static_cast<std::uint64_t>(scale);
    const std::uint64_t width = map.bounds.width * side, height = map.bounds.height * side;
    if (width == 0 || height == 0) {
        why = "no picture: the map has no cells";
        return false;
    }
    if (width * height > MaxPixels) {
        // Dividing by the scale squared gives the pixels at scale 1, so the hint appears only if
        // some smaller scale would fit: 2^28 pixels at scale 4 are 2^24 at scale 1.
        const bool smaller = width * height / (static_cast<std::uint64_t>(scale) * scale) <= MaxPixels;
        why = "a picture of " + std::to_string(width) + "x" + std::to_string(height) + " pixels is not drawn (at most " +
              std::to_string(MaxPixels) + (smaller ? "; a smaller --scale draws it)" : ")");
        return false;
    }
    picture::Sheet sheet =
        picture::Blank(tiles, palette, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    image::Image& out = sheet.image;
    const int s = scale, cell = static_cast<int>(side);

    // Each tile in each arrangement, once.
    const auto& arrangements = tilecheck::Arrangements();
    std::vector<tilecheck::Tile> placed(level::Placements);
    for (int p = 0; p < level::Placements; ++p)
        placed[p] = tilecheck::Arranged(tiles[p / level::Arrangements], arrangements[p % level::Arrangements]);

    // Where a cell of a layer lies in the picture.
    const auto origin = [&](const tiledmap::Layer& layer, std::uint32_t x, std::uint32_t y) {
        // Only x and y are read, so the layer index 0 is a filler. Taking off the map's corner
        // makes negative coordinates usable: with bounds.x at -16, a cell at x -14 starts 2 cells
        // in.
        const level::Cell c = level::CellOf(0, layer, x, y);
        return std::pair<int, int>{static_cast<int>((c.x - map.bounds.x) * cell),
                                   static_cast<int>((c.y - map.bounds.y) * cell)};
    };
    for (const tiledmap::Layer& layer : map.layers)
        for (std::uint32_t y = 0; y < layer.bounds.height; ++y)
            for (std::uint32_t x = 0; x < layer.bounds.width; ++x) {
                const std::uint32_t raw = layer.gids[static_cast<std::size_t>(y) * layer.bounds.width + x];
                const std::int64_t tile = tiledmap::TileOf(map, raw);
                if (tile < 0 || tile >= level::TileCount) continue;
                const tilecheck::Tile& t =
                    placed[tile * level::Arrangements + flips::ArrangementOf(flips::Of(raw))];
                const auto [x0, y0] = origin(layer, x, y);
                for (int py = 0; py < cell; ++py) {
                    std::uint8_t* row = out.pixels.data() + static_cast<std::size_t>(y0 + py) * out.width + x0;
                    // Each tile pixel becomes an s by s block: at scale 3, px 0 to 2 read column 0
                    // and px 3 to 5 column 1.
                    for (int px = 0; px < cell; ++px) row[px] = sheet.entry[t[(py / s) * TileSide + px / s]];
                }
            }

    Showing showing(2 * level::Placements * level::Placements);
    for (const level::Pair& pair : findings.pairs)
        if (pair.score.Hundredths() >= tilecheck::Shows) showing[At(static_cast<int>(pair.side), pair.a, pair.b)] = true;
    const std::uint8_t seam = sheet.Marked(picture::Seam);
    for (const tiledmap::Layer& layer : map.layers) {
        const auto placement = [&](std::uint32_t x, std::uint32_t y) {
            int p = level::NoTile;
            // The result can go unread: a tile past the set leaves p at NoTile, and level::Check
            // has already refused such a map. The same set.empty as in that check keeps these
            // placements equal to those in the pairs.
            level::PlacementOf(map, layer.gids[static_cast<std::size_t>(y) * layer.bounds.width + x], set.empty, p);
            return p;
        };
        for (std::uint32_t y = 0; y < layer.bounds.height; ++y)
            for (std::uint32_t x = 0; x < layer.bounds.width; ++x) {
                const int a = placement(x, y);
                if (a == level::NoTile) continue;
                const auto [x0, y0] = origin(layer, x, y);
                // Over the pixels on both sides of the seam, as the set's
                // picture marks its wrap seams.
                if (x + 1 < layer.bounds.width) {
                    const int b = placement(x + 1, y);
                    // Two pixels wide, one in each cell: with cells of 32 and x0 at 64, columns 95
                    // and 96.
                    if (b != level::NoTile && showing[At(0, a, b)]) picture::Fill(out, x0 + cell - 1, y0, 2, cell, seam);
                }
                if (y + 1 < layer.bounds.height) {
                    const int b = placement(x, y + 1);
                    if (b != level::NoTile && showing[At(1, a, b)]) picture::Fill(out, x0, y0 + cell - 1, cell, 2, seam);
                }
            }
    }
    image = std::move(out);
    return true;
}

}  // namespace levelpicture
