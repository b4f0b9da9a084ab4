#include "tileops/neighbour.h"

#include "screen/editorscreen.h"
#include "screen/video.h"

namespace neighbour {

namespace {

using tileset::Pixel;
using tileset::Tile;
using tileset::TileSide;

constexpr int StripWidth = 4;

bool Valid(std::uint8_t position) { return position >= 1 && position <= 8; }

// The picture at a position exists only as pixels of the VirtualScreen.
Tile PictureAt(std::uint8_t position) {
    const editorscreen::Point origin = editorscreen::NeighbourOrigin[position];
    Tile picture;
    for (int r = 0; r < TileSide; ++r)
        for (int c = 0; c < TileSide; ++c)
            Pixel(picture, c, r) = video::VirtualScreen[(origin.y + r) * pc::FrameWidth + origin.x + c];
    return picture;
}

// The picture's pixels of columns [c1, c2) and rows [r1, r2) onto the same
// places of the tile.
void CopyBlock(Tile& tile, const Tile& picture, int c1, int c2, int r1, int r2) {
    for (int c = c1; c < c2; ++c)
        for (int r = r1; r < r2; ++r) tile[r * TileSide + c] = picture[r * TileSide + c];
}

}  // namespace

// The picture's background is transparent: the tile shows through it.
Tile Transferred(const Tile& tile, const Tile& picture) {
    Tile result = tile;
    for (int i = 0; i < tileset::TileBytes; ++i)
        if (picture[i] != 0) result[i] = picture[i];
    return result;
}

// The border strips that face the picture, each taken from the same strip
// of the picture; a corner position's two strips share a corner square.
Tile WithEdges(const Tile& tile, const Tile& picture, std::uint8_t position) {
    const bool top = position >= 1 && position <= 3;
    const bool bottom = position >= 6 && position <= 8;
    const bool left = position == 1 || position == 4 || position == 6;
    const bool right = position == 3 || position == 5 || position == 8;
    Tile result = tile;
    if (top) CopyBlock(result, picture, 0, TileSide, 0, StripWidth);
    if (bottom) CopyBlock(result, picture, 0, TileSide, TileSide - StripWidth, TileSide);
    if (left) CopyBlock(result, picture, 0, StripWidth, 0, TileSide);
    if (right) CopyBlock(result, picture, TileSide - StripWidth, TileSide, 0, TileSide);
    return result;
}

void GetNeighbour(std::uint8_t position) {
    if (Valid(position)) tileset::Current() = PictureAt(position);
}

void TransNeighbour(std::uint8_t position) {
    if (Valid(position)) tileset::Current() = Transferred(tileset::Current(), PictureAt(position));
}

void EdgeNeighbour(std::uint8_t position) {
    if (Valid(position)) tileset::Current() = WithEdges(tileset::Current(), PictureAt(position), position);
}

}  // namespace neighbour
