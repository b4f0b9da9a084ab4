#include "tileops/smooth.h"

#include "tileset/tileset.h"
#include "screen/console.h"
#include "screen/editorscreen.h"
#include "screen/mouse.h"
#include "screen/video.h"
#include "tileops/nearest.h"

namespace smooth {

namespace {

using tileset::Pixel;
using tileset::Tile;
using tileset::TileSide;
constexpr int Last = TileSide - 1;

constexpr std::uint32_t CentreWeight = 8;
constexpr std::uint32_t WeightSum = 16;

// Component sums of a weighted 3x3 neighbourhood. Each colour is read from
// the DAC when it is added, so the sums follow the palette as it is now.
struct Sums {
    std::uint32_t red = 0, green = 0, blue = 0;

    void Add(std::uint8_t index, std::uint32_t weight) {
        std::uint8_t r = 0, g = 0, b = 0;
        video::GetPal(index, r, g, b);
        red += weight * r;
        green += weight * g;
        blue += weight * b;
    }

    std::uint8_t Nearest() const {
        return NearestColour(static_cast<std::uint8_t>(red / WeightSum), static_cast<std::uint8_t>(green / WeightSum),
                             static_cast<std::uint8_t>(blue / WeightSum));
    }
};

// The pitch climbs with the pixel visited, so the user hears the progress.
void Sound(int c, int r) { console::Tone(static_cast<std::uint16_t>(c * r)); }

std::uint8_t ShownPixel(int x, int y) { return video::VgaFrame[y * pc::FrameWidth + x]; }

}  // namespace

std::int16_t ColourDistance(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t entry) {
    std::uint8_t pr = 0, pg = 0, pb = 0;
    video::GetPal(entry, pr, pg, pb);
    return nearest::Distance(r, g, b, pr, pg, pb);
}

std::uint8_t NearestColour(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return nearest::NearestOf([&](std::uint8_t entry) { return ColourDistance(r, g, b, entry); });
}

// The tile as if it were laid edge to edge with copies of itself.
void SmoothWrap() {
    Tile& tile = tileset::Current();
    Tile scratch = tile;
    for (int c = 0; c < TileSide; ++c) {
        for (int r = 0; r < TileSide; ++r) {
            const int left = c == 0 ? Last : c - 1;
            const int right = c == Last ? 0 : c + 1;
            const int up = r == 0 ? Last : r - 1;
            const int down = r == Last ? 0 : r + 1;
            Sound(c, r);
            Sums sums;
            sums.Add(Pixel(tile, c, r), CentreWeight);
            sums.Add(Pixel(tile, left, up), 1);
            sums.Add(Pixel(tile, c, up), 1);
            sums.Add(Pixel(tile, left, r), 1);
            sums.Add(Pixel(tile, right, down), 1);
            sums.Add(Pixel(tile, right, r), 1);
            sums.Add(Pixel(tile, c, down), 1);
            sums.Add(Pixel(tile, right, up), 1);
            sums.Add(Pixel(tile, left, down), 1);
            Pixel(scratch, c, r) = sums.Nearest();
        }
    }
    console::Silence();
    tile = scratch;
    editorscreen::DrawTileViews();
    mouse::RefreshScreen();
}

// The tile blended into the pictures placed around it in the preview. The
// pixels come from the display, which stays as it was while the tile is
// rewritten, so every result is computed from the picture as first shown.
void SmoothNeighbours() {
    constexpr int Offsets[8][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}, {-1, -1}, {1, 1}, {-1, 1}, {1, -1}};
    const int x0 = editorscreen::PreviewCentre.x, y0 = editorscreen::PreviewCentre.y;
    Tile& tile = tileset::Current();
    mouse::MouseHide();
    for (int c = 0; c < TileSide; ++c) {
        for (int r = 0; r < TileSide; ++r) {
            Sound(c, r);
            Sums sums;
            sums.Add(ShownPixel(x0 + c, y0 + r), CentreWeight);
            for (const auto& d : Offsets) sums.Add(ShownPixel(x0 + c + d[0], y0 + r + d[1]), 1);
            Pixel(tile, c, r) = sums.Nearest();
        }
    }
    console::Silence();
    editorscreen::DrawTileViews();
    video::FlipScreen();
    mouse::MouseShow();
    // Keys pressed during the long computation are stale by now.
    console::DiscardKeys();
}

}  // namespace smooth
