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

void ShiftTile(std::uint8_t direction) {
    Tile& tile = tileset::Current();
    std::uint8_t line[TileSide];
    switch (direction) {
        case 1:  // left
            for (int r = 0; r < TileSide; ++r) line[r] = Pixel(tile, 0, r);
            for (int c = 1; c <= Last; ++c)
                for (int r = 0; r < TileSide; ++r) Pixel(tile, c - 1, r) = Pixel(tile, c, r);
            for (int r = 0; r < TileSide; ++r) Pixel(tile, Last, r) = line[r];
            break;
        case 2:  // up
            for (int c = 0; c < TileSide; ++c) line[c] = Pixel(tile, c, 0);
            for (int r = 1; r <= Last; ++r)
                for (int c = 0; c < TileSide; ++c) Pixel(tile, c, r - 1) = Pixel(tile, c, r);
            for (int c = 0; c < TileSide; ++c) Pixel(tile, c, Last) = line[c];
            break;
        case 3:  // right
            for (int r = 0; r < TileSide; ++r) line[r] = Pixel(tile, Last, r);
            for (int c = Last - 1; c >= 0; --c)
                for (int r = 0; r < TileSide; ++r) Pixel(tile, c + 1, r) = Pixel(tile, c, r);
            for (int r = 0; r < TileSide; ++r) Pixel(tile, 0, r) = line[r];
            break;
        case 4:  // down
            for (int c = 0; c < TileSide; ++c) line[c] = Pixel(tile, c, Last);
            for (int r = Last - 1; r >= 0; --r)
                for (int c = 0; c < TileSide; ++c) Pixel(tile, c, r + 1) = Pixel(tile, c, r);
            for (int c = 0; c < TileSide; ++c) Pixel(tile, c, 0) = line[c];
            break;
        default:
            break;
    }
    Show();
    // A held key repeats faster than a shift is drawn; what piled up meanwhile
    // must not scroll on after the key is let go.
    console::DiscardKeys();
}

}  // namespace transform
