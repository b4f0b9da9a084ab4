#include "tileops/paint.h"

#include "tileset/tileset.h"
#include "screen/editorscreen.h"
#include "screen/mouse.h"
#include "screen/video.h"

namespace paint {

namespace {

using tileset::Pixel;
using tileset::TileSide;

// The checker pixels, (2i, 2j) and (2i + 1, 2j + 1), in their fixed order.
template <typename Change>
void ForEachCheckerPixel(Change change) {
    tileset::Tile& tile = tileset::Current();
    for (int i = 0; i < TileSide / 2; ++i) {
        for (int j = 0; j < TileSide / 2; ++j) {
            change(Pixel(tile, 2 * i, 2 * j));
            change(Pixel(tile, 2 * i + 1, 2 * j + 1));
        }
    }
}

template <typename Change>
void ForEachPixel(Change change) {
    tileset::Tile& tile = tileset::Current();
    for (int c = 0; c < TileSide; ++c)
        for (int r = 0; r < TileSide; ++r) change(Pixel(tile, c, r));
}

}  // namespace

// Called on every pass while the button is held over the grid, so a pixel
// that already has the colour costs nothing: no drawing, no frame copy.
void PaintCell(std::uint8_t column, std::uint8_t row) {
    if (column >= TileSide || row >= TileSide) return;
    std::uint8_t& pixel = Pixel(tileset::Current(), column, row);
    const std::uint8_t colour = tileset::DrawColour;
    if (pixel == colour) return;
    editorscreen::DrawCell(column, row, colour);
    video::PutPixel(static_cast<std::uint16_t>(editorscreen::OneToOneView.x + column),
                    static_cast<std::uint16_t>(editorscreen::OneToOneView.y + row), colour);
    video::PutPixel(static_cast<std::uint16_t>(editorscreen::PreviewCentre.x + column),
                    static_cast<std::uint16_t>(editorscreen::PreviewCentre.y + row), colour);
    pixel = colour;
    mouse::RefreshScreen();
}

void FillWithDrawColour() {
    tileset::FillTile(tileset::DrawColour);
    editorscreen::DrawTileViews();
}

void CheckerMix() {
    const std::uint8_t colour = tileset::DrawColour;
    ForEachCheckerPixel([colour](std::uint8_t& p) { p = colour; });
    editorscreen::DrawTileViews();
}

void CheckerUp() {
    ForEachCheckerPixel([](std::uint8_t& p) { ++p; });
    editorscreen::DrawTileViews();
}

void CheckerDown() {
    ForEachCheckerPixel([](std::uint8_t& p) { --p; });
    editorscreen::DrawTileViews();
}

// Background stays background; the brightest index wraps round into it.
void BrightenTile() {
    ForEachPixel([](std::uint8_t& p) {
        if (p != 0) ++p;
    });
    editorscreen::DrawTileViews();
    mouse::RefreshScreen();
}

void DarkenTile() {
    ForEachPixel([](std::uint8_t& p) {
        if (p != 0) --p;
    });
    editorscreen::DrawTileViews();
    mouse::RefreshScreen();
}

// The blue ramp 84..93 onto the cycled range 179..188, one for one.
void RemapBlueRamp() {
    constexpr std::uint8_t RampFirst = 84;
    constexpr std::uint8_t RampLast = 93;
    constexpr std::uint8_t CycledFirst = 179;
    ForEachPixel([](std::uint8_t& p) {
        if (p >= RampFirst && p <= RampLast) p = static_cast<std::uint8_t>(p - RampFirst + CycledFirst);
    });
    editorscreen::DrawTileViews();
    mouse::RefreshScreen();
}

}  // namespace paint
