/*
 * Draws the set as an indexed picture, each tile repeated 3x3 in its cell, with marks on top.
 * Blank makes the sheet: Entries maps the palette indexes in use to picture entries, the marker
 * colours follow those, and the pixels all start as background. Draw then copies the tiles through
 * that map and paints seams and frames over them, so the marks have to come after the tile pixels.
 * The public Fill offers the same rectangle as Draw's canvas to callers that hold an image of
 * their own.
 */
#include "tilecheck/picture.h"

#include <algorithm>
#include <numeric>

#include "tool/layouts.h"
#include "tileops/nearest.h"

namespace picture {

namespace {

using tilecheck::Palette;
using tileset::TileCount;
using tileset::TileSide;
// A pixel is one byte, so colours and markers share 256 entries: with 3 markers, 253 are left for
// the tiles.
constexpr int ColourRoom = 256 - MarkerCount;

// The picture's entry for each palette index the tiles use: one entry a
// colour, in the order of the lowest index that shows it. Past ColourRoom
// colours the rarest ones take the nearest colour that has an entry.
std::array<std::uint8_t, 256> Entries(const tilecheck::Tiles& tiles, const Palette& palette,
                                      std::vector<editorpalette::Rgb>& colours) {
    std::array<long, 256> uses{};
    for (const auto& tile : tiles)
        for (std::uint8_t p : tile) ++uses[p];
    // These two run in parallel: colourUses[k] counts the pixels of distinct[k].
    std::vector<editorpalette::Rgb> distinct;
    std::vector<long> colourUses;
    for (int i = 0; i < 256; ++i) {
        if (uses[i] == 0) continue;
        // Indexes that show the same colour are merged. If 3 and 9 do, with 10 and 5 pixels, the
        // colour stands once, at the place of 3, with 15 uses.
        const auto at = std::find(distinct.begin(), distinct.end(), palette[i]);
        if (at == distinct.end()) {
            distinct.push_back(palette[i]);
            colourUses.push_back(uses[i]);
        } else {
            colourUses[at - distinct.begin()] += uses[i];
        }
    }
    if (distinct.size() > ColourRoom) {
        std::vector<std::size_t> order(distinct.size());
        std::iota(order.begin(), order.end(), 0);
        // The stable sort keeps equally used colours in their first order, so which of them lose
        // their entry does not vary between runs.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return colourUses[x] > colourUses[y]; });
        order.resize(ColourRoom);
        // Back from the order of use to the order of the lowest index, which the picture's palette
        // keeps.
        std::sort(order.begin(), order.end());
        std::vector<editorpalette::Rgb> kept;
        for (std::size_t k : order) kept.push_back(distinct[k]);
        distinct = kept;
    }
    colours = distinct;

    std::array<std::uint8_t, 256> entry{};
    for (int i = 0; i < 256; ++i) {
        if (uses[i] == 0) continue;
        const auto& c = palette[i];
        // A distance of -1 means that no entry has been tried yet; of equally near entries the
        // first is kept.
        int best = 0, bestDistance = -1;
        for (std::size_t k = 0; k < colours.size(); ++k) {
            const auto& d = colours[k];
            const int distance = nearest::Distance(c.red, c.green, c.blue, d.red, d.green, d.blue);
            if (bestDistance < 0 || distance < bestDistance) {
                best = static_cast<int>(k);
                bestDistance = distance;
            }
        }
        entry[i] = static_cast<std::uint8_t>(best);
    }
    return entry;
}

// Nothing is clipped: a rectangle must lie wholly inside the image, and the image must outlive the
// canvas.
struct Canvas {
    image::Image& image;

    // A rectangle in picture pixels.
    void Fill(int x, int y, int width, int height, std::uint8_t index) {
        for (int row = y; row < y + height; ++row)
            std::fill_n(image.pixels.begin() + static_cast<std::ptrdiff_t>(row) * image.width + x, width, index);
    }
};

}  // namespace

Sheet Blank(const tilecheck::Tiles& tiles, const Palette& palette, std::uint32_t width, std::uint32_t height) {
    std::vector<editorpalette::Rgb> colours;
    Sheet sheet;
    sheet.entry = Entries(tiles, palette, colours);
    sheet.image.width = width;
    sheet.image.height = height;
    for (const auto& c : colours)
        sheet.image.palette.push_back({layouts::To8(c.red), layouts::To8(c.green), layouts::To8(c.blue)});
    // At most 253, so even the last marker, 253 + 2 = 255, fits in a byte.
    sheet.markers = static_cast<std::uint8_t>(colours.size());
    sheet.image.palette.insert(sheet.image.palette.end(), MarkerColours.begin(), MarkerColours.end());
    // This has to follow the line that sets markers, since Marked counts from it.
    sheet.image.pixels.assign(static_cast<std::size_t>(width) * height, sheet.Marked(Background));
    return sheet;
}

void Fill(image::Image& image, int x, int y, int width, int height, std::uint8_t index) {
    Canvas{image}.Fill(x, y, width, height, index);
}

image::Image Draw(const tilecheck::Tiles& tiles, const tilecheck::Findings& findings, const Palette& palette,
                    int scale) {
    Sheet sheet = Blank(tiles, palette, static_cast<std::uint32_t>(Width * scale),
                        static_cast<std::uint32_t>(Height * scale));
    image::Image& image = sheet.image;
    const auto& entry = sheet.entry;
    const auto marker = [&](Marker m) { return sheet.Marked(m); };
    Canvas canvas{image};

    std::array<bool, TileCount> hasTwin{};
    for (const auto& twin : findings.twins) hasTwin[twin.a] = hasTwin[twin.b] = true;

    const int s = scale, side = TileSide * s;
    for (int t = 0; t < TileCount; ++t) {
        const int x0 = CellX(t) * s, y0 = CellY(t) * s;
        // Dividing by the scale gives the tile pixel, and the remainder wraps it into the tile: at
        // scale 2, x = 45 is tile pixel 22, which is column 2 of the second copy.
        for (int y = 0; y < Tiling * s; ++y)
            for (int x = 0; x < Tiling * s; ++x)
                image.pixels[static_cast<std::size_t>(y0 + y) * image.width + x0 + x] =
                    entry[tiles[t][(y / s % TileSide) * TileSide + x / s % TileSide]];
        if (findings.empty[t]) continue;

        // The seams are marked on the outer copies only: the centre copy
        // and the four seams around it stay as the tiles show them.
        if (findings.Score(tilecheck::Side::Right, t, t) >= tilecheck::Shows)
            for (int seam : {side, 2 * side})
                for (int copy : {0, 2 * side}) canvas.Fill(x0 + seam - 1, y0 + copy, 2, side, marker(Seam));
        // The mark is two picture pixels thick at every scale, one on each side of the seam: at
        // scale 2 the first seam covers rows 39 and 40 of the cell.
        if (findings.Score(tilecheck::Side::Below, t, t) >= tilecheck::Shows)
            for (int seam : {side, 2 * side})
                for (int copy : {0, 2 * side}) canvas.Fill(x0 + copy, y0 + seam - 1, side, 2, marker(Seam));

        // A frame one tile pixel wide, one tile pixel away from the tiling.
        if (hasTwin[t]) {
            // The tiling plus two tile pixels on each side, 64 at scale 1. The border of 3 and the
            // gap of 6 leave room for this, so frames neither leave the image nor touch one
            // another; smaller values would break that.
            const int outer = Tiling * s + 4 * s;
            canvas.Fill(x0 - 2 * s, y0 - 2 * s, outer, s, marker(Twin));
            canvas.Fill(x0 - 2 * s, y0 + Tiling * s + s, outer, s, marker(Twin));
            canvas.Fill(x0 - 2 * s, y0 - 2 * s, s, outer, marker(Twin));
            canvas.Fill(x0 + Tiling * s + s, y0 - 2 * s, s, outer, marker(Twin));
        }
    }
    // Returning a member would copy the pixels without the move.
    return std::move(sheet.image);
}

}  // namespace picture
