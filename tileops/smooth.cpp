/*
 * Replaces each pixel of the 20x20 tile with the palette entry nearest to a weighted mean of its
 * 3x3 surroundings, taken in colour components because indices themselves cannot be averaged. The
 * two pure functions differ only in where an edge pixel finds its neighbours: across the tile's
 * opposite edge, or in a ring taken from the screen. Both write to a separate result, so no pixel
 * is averaged from one already smoothed. The commands feed them the current tile or the display
 * plus the DAC's colours, store the result and redraw.
 */
#include "tileops/smooth.h"

#include "screen/console.h"
#include "screen/editorscreen.h"
#include "screen/mouse.h"
#include "screen/video.h"
#include "tileops/nearest.h"

namespace smooth {

namespace {

using tileset::Tile;
using tileset::TileSide;
constexpr int Last = TileSide - 1;

constexpr std::uint32_t CentreWeight = 8;
// The centre's 8 plus eight neighbours at 1 each; change one weight and this must follow, or
// results turn brighter or darker.
constexpr std::uint32_t WeightSum = 16;

// Component sums of a weighted 3x3 neighbourhood.
struct Sums {
    // Held by reference, so the palette must outlive the sums.
    const Palette& palette;
    std::uint32_t red = 0, green = 0, blue = 0;

    void Add(std::uint8_t index, std::uint32_t weight) {
        const editorpalette::Rgb& c = palette[index];
        red += weight * c.red;
        green += weight * c.green;
        blue += weight * c.blue;
    }

    // Division drops the fraction: centre red 40 among eight neighbours of 63 gives (320 + 504) /
    // 16 = 51. Only candidate entries come back, so even a uniform area changes index if its
    // colour is not among them.
    std::uint8_t Nearest() const {
        return NearestColour(palette, static_cast<std::uint8_t>(red / WeightSum), static_cast<std::uint8_t>(green / WeightSum),
                         static_cast<std::uint8_t>(blue / WeightSum));
    }
};

// The pitch climbs with the pixel visited, so the user hears the progress.
void Sound(int c, int r) { console::Tone(static_cast<std::uint16_t>(c * r)); }

std::uint8_t At(const Tile& tile, int c, int r) { return tile[r * TileSide + c]; }

}  // namespace

Palette ReadPalette() {
    Palette palette;
    // The counter is an int because a byte would wrap at 255 and never end the loop.
    for (int e = 0; e < 256; ++e)
        video::GetPal(static_cast<std::uint8_t>(e), palette[e].red, palette[e].green, palette[e].blue);
    return palette;
}

std::uint8_t NearestColour(const Palette& palette, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return nearest::NearestIn(palette, r, g, b);
}

Tile SmoothedWrap(const Tile& tile, const Palette& palette, PixelHook before) {
    Tile result;
    for (int c = 0; c < TileSide; ++c) {
        for (int r = 0; r < TileSide; ++r) {
            // Column 0 takes column 19 as its left neighbour, and row 0 takes row 19 above it.
            const int left = c == 0 ? Last : c - 1;
            const int right = c == Last ? 0 : c + 1;
            const int up = r == 0 ? Last : r - 1;
            const int down = r == Last ? 0 : r + 1;
            if (before != nullptr) before(c, r);
            Sums sums{palette};
            sums.Add(At(tile, c, r), CentreWeight);
            sums.Add(At(tile, left, up), 1);
            sums.Add(At(tile, c, up), 1);
            sums.Add(At(tile, left, r), 1);
            sums.Add(At(tile, right, down), 1);
            sums.Add(At(tile, right, r), 1);
            sums.Add(At(tile, c, down), 1);
            sums.Add(At(tile, right, up), 1);
            sums.Add(At(tile, left, down), 1);
            result[r * TileSide + c] = sums.Nearest();
        }
    }
    return result;
}

Tile SmoothedAmong(const Around& shown, const Palette& palette, PixelHook before) {
    constexpr int Offsets[8][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}, {-1, -1}, {1, 1}, {-1, 1}, {1, -1}};
    // Accepts -1 to 20 on both axes: (-1, -1) is element 0 and (20, 20) is 21 * 22 + 21 = 483, the
    // last.
    auto pixel = [&shown](int x, int y) { return shown[(y + 1) * AroundSide + x + 1]; };
    Tile result;
    for (int c = 0; c < TileSide; ++c) {
        for (int r = 0; r < TileSide; ++r) {
            if (before != nullptr) before(c, r);
            Sums sums{palette};
            sums.Add(pixel(c, r), CentreWeight);
            for (const auto& d : Offsets) sums.Add(pixel(c + d[0], r + d[1]), 1);
            result[r * TileSide + c] = sums.Nearest();
        }
    }
    return result;
}

void SmoothWrap() {
    Tile& tile = tileset::Current();
    // Assigning onto the source is fine here, since the whole result exists before the tile is
    // overwritten.
    tile = SmoothedWrap(tile, ReadPalette(), Sound);
    console::Silence();
    editorscreen::DrawTileViews();
    mouse::RefreshScreen();
}

// The pixels come from the display, which stays as it was while the tile is
// computed, so every result is computed from the picture as first shown.
void SmoothNeighbours() {
    // The ring's top-left corner, one pixel up and left of the centre tile.
    const int x0 = editorscreen::PreviewCentre.x - 1, y0 = editorscreen::PreviewCentre.y - 1;
    // Hidden before the display is read, so that the pointer's pixels are not blended into the
    // tile.
    mouse::MouseHide();
    Around shown;
    for (int y = 0; y < AroundSide; ++y)
        for (int x = 0; x < AroundSide; ++x) shown[y * AroundSide + x] = video::VgaFrame[(y0 + y) * pc::FrameWidth + x0 + x];
    tileset::Current() = SmoothedAmong(shown, ReadPalette(), Sound);
    console::Silence();
    editorscreen::DrawTileViews();
    video::FlipScreen();
    mouse::MouseShow();
    // Keys pressed during the long computation are stale by now.
    console::DiscardKeys();
}

}  // namespace smooth
