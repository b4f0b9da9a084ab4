#include "tileops/transform.h"

#include "tileset/tileset.h"
#include "screen/console.h"
#include "screen/editorscreen.h"
#include "screen/mouse.h"

namespace transform {

namespace {

using tileset::Pixel;
using tileset::Tile;
using tileset::TileSide;
constexpr int Last = TileSide - 1;

void Show() {
    editorscreen::DrawTileViews();
    mouse::RefreshScreen();
}

// The result is built whole in a scratch tile, so that no pixel is read
// after it has been overwritten.
template <typename Build>
Tile Rebuilt(const Tile& old, Build build) {
    Tile scratch;
    for (int c = 0; c < TileSide; ++c)
        for (int r = 0; r < TileSide; ++r) build(old, scratch, c, r);
    return scratch;
}

}  // namespace

Tile Rotated(const Tile& tile) {
    return Rebuilt(tile, [](const Tile& old, Tile& scratch, int c, int r) { Pixel(scratch, Last - r, c) = old[r * TileSide + c]; });
}

Tile Mirrored(const Tile& tile) {
    return Rebuilt(tile, [](const Tile& old, Tile& scratch, int c, int r) { Pixel(scratch, c, r) = old[r * TileSide + Last - c]; });
}

Tile Flipped(const Tile& tile) {
    return Rebuilt(tile, [](const Tile& old, Tile& scratch, int c, int r) { Pixel(scratch, c, r) = old[(Last - r) * TileSide + c]; });
}

void RotateTile() {
    tileset::Current() = Rotated(tileset::Current());
    Show();
}

void MirrorTile() {
    tileset::Current() = Mirrored(tileset::Current());
    Show();
}

void FlipTile() {
    tileset::Current() = Flipped(tileset::Current());
    Show();
}

Tile Shifted(const Tile& old, std::uint8_t direction) {
    switch (direction) {
        case 1:  // left
            return Rebuilt(old, [](const Tile& t, Tile& scratch, int c, int r) { Pixel(scratch, c, r) = t[r * TileSide + (c + 1) % TileSide]; });
        case 2:  // up
            return Rebuilt(old, [](const Tile& t, Tile& scratch, int c, int r) { Pixel(scratch, c, r) = t[((r + 1) % TileSide) * TileSide + c]; });
        case 3:  // right
            return Rebuilt(old, [](const Tile& t, Tile& scratch, int c, int r) { Pixel(scratch, c, r) = t[r * TileSide + (c + Last) % TileSide]; });
        case 4:  // down
            return Rebuilt(old, [](const Tile& t, Tile& scratch, int c, int r) { Pixel(scratch, c, r) = t[((r + Last) % TileSide) * TileSide + c]; });
        default:
            return old;
    }
}

void ShiftTile(std::uint8_t direction) {
    tileset::Current() = Shifted(tileset::Current(), direction);
    Show();
    // A held key repeats faster than a shift is drawn; what piled up meanwhile
    // must not scroll on after the key is let go.
    console::DiscardKeys();
}

}  // namespace transform
