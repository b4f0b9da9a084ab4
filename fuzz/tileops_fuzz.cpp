// The tile operations' pixel changes on any tile, picture and palette, with
// no PC beneath them: the laws that tie them together hold for every input.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "tileops/neighbour.h"
#include "tileops/paint.h"
#include "tileops/smooth.h"
#include "tileops/transform.h"

namespace {

using tileset::Tile;
using tileset::TileBytes;
using tileset::TileSide;

void Check(bool holds) {
    if (!holds) std::abort();
}

bool BackgroundOrChooser(std::uint8_t p) { return p == 0 || (p >= 64 && p <= 188); }

}  // namespace

// Bytes: the tile, the picture beside it, a position, then the palette's
// components (six bits each; what the input does not cover stays black).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Tile tile{}, picture{};
    std::size_t at = 0;
    for (auto& p : tile) p = at < size ? data[at++] : 0;
    for (auto& p : picture) p = at < size ? data[at++] : 0;
    const std::uint8_t position = at < size ? data[at++] : 0;
    smooth::Palette palette{};
    for (auto& c : palette) {
        for (std::uint8_t* component : {&c.red, &c.green, &c.blue}) *component = at < size ? data[at++] & 63 : 0;
    }

    using namespace transform;
    Check(Rotated(Rotated(Rotated(Rotated(tile)))) == tile);
    Check(Mirrored(Mirrored(tile)) == tile && Flipped(Flipped(tile)) == tile);
    Check(Mirrored(Flipped(tile)) == Rotated(Rotated(tile)));
    Check(Shifted(Shifted(tile, 1), 3) == tile && Shifted(Shifted(tile, 2), 4) == tile);
    Check(Shifted(tile, static_cast<std::uint8_t>(position > 4 ? position : 0)) == tile);

    Check(paint::CheckeredDown(paint::CheckeredUp(tile)) == tile);
    const Tile remapped = paint::BlueRampRemapped(tile);
    Check(paint::BlueRampRemapped(remapped) == remapped);
    Check(std::none_of(remapped.begin(), remapped.end(), [](std::uint8_t p) { return p >= 84 && p <= 93; }));

    const Tile over = neighbour::Transferred(tile, picture);
    const Tile edged = neighbour::WithEdges(tile, picture, position);
    for (int i = 0; i < TileBytes; ++i) {
        Check(over[i] == (picture[i] != 0 ? picture[i] : tile[i]));
        Check(edged[i] == tile[i] || edged[i] == picture[i]);
    }
    if (position < 1 || position > 8) Check(edged == tile);

    const Tile wrapped = smooth::SmoothedWrap(tile, palette);
    Check(std::all_of(wrapped.begin(), wrapped.end(), BackgroundOrChooser));
    // The tile all round itself: the picture is the wrapped tile.
    smooth::Around around;
    for (int y = -1; y <= TileSide; ++y)
        for (int x = -1; x <= TileSide; ++x)
            around[(y + 1) * smooth::AroundSide + x + 1] =
                tile[((y + TileSide) % TileSide) * TileSide + (x + TileSide) % TileSide];
    Check(smooth::SmoothedAmong(around, palette) == wrapped);
    return 0;
}
