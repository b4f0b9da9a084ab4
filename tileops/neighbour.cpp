#include "tileops/neighbour.h"

#include "tileset/tileset.h"
#include "screen/editorscreen.h"
#include "screen/video.h"

namespace neighbour {

namespace {

using tileset::Pixel;
using tileset::TileSide;

constexpr int StripWidth = 4;

bool Valid(std::uint8_t position) { return position >= 1 && position <= 8; }

// The picture at a position exists only as pixels of the VirtualScreen.
std::uint8_t PicturePixel(std::uint8_t position, int c, int r) {
    const editorscreen::Point origin = editorscreen::NeighbourOrigin[position];
    return video::VirtualScreen[(origin.y + r) * pc::FrameWidth + origin.x + c];
}

// Copies the picture's pixels of columns [c1, c2) and rows [r1, r2), column
// outer, onto the same places of the current tile.
void CopyBlock(std::uint8_t position, int c1, int c2, int r1, int r2) {
    tileset::Tile& tile = tileset::Current();
    for (int c = c1; c < c2; ++c)
        for (int r = r1; r < r2; ++r) Pixel(tile, c, r) = PicturePixel(position, c, r);
}

}  // namespace

void GetNeighbour(std::uint8_t position) {
    if (!Valid(position)) return;
    CopyBlock(position, 0, TileSide, 0, TileSide);
}

// The picture's background is transparent: the tile shows through it.
void TransNeighbour(std::uint8_t position) {
    if (!Valid(position)) return;
    tileset::Tile& tile = tileset::Current();
    for (int c = 0; c < TileSide; ++c) {
        for (int r = 0; r < TileSide; ++r) {
            const std::uint8_t source = PicturePixel(position, c, r);
            if (source != 0) Pixel(tile, c, r) = source;
        }
    }
}

// The border strips that face the picture, each taken from the same strip
// of the picture; a corner position's two strips share a corner square.
void EdgeNeighbour(std::uint8_t position) {
    if (!Valid(position)) return;
    const bool top = position <= 3;
    const bool bottom = position >= 6;
    const bool left = position == 1 || position == 4 || position == 6;
    const bool right = position == 3 || position == 5 || position == 8;
    if (top) CopyBlock(position, 0, TileSide, 0, StripWidth);
    if (bottom) CopyBlock(position, 0, TileSide, TileSide - StripWidth, TileSide);
    if (left) CopyBlock(position, 0, StripWidth, 0, TileSide);
    if (right) CopyBlock(position, TileSide - StripWidth, TileSide, 0, TileSide);
}

}  // namespace neighbour
