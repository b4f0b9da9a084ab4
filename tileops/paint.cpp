#include "tileops/paint.h"

#include "tileset/tileset.h"
#include "screen/editorscreen.h"
#include "screen/mouse.h"
#include "screen/video.h"

namespace paint {

namespace {

using tileset::Pixel;
using tileset::Tile;
using tileset::TileSide;

// The checker pixels, (2i, 2j) and (2i + 1, 2j + 1).
template <typename Change>
Tile CheckerChanged(Tile tile, Change change) {
    for (int i = 0; i < TileSide / 2; ++i) {
        for (int j = 0; j < TileSide / 2; ++j) {
            change(Pixel(tile, 2 * i, 2 * j));
            change(Pixel(tile, 2 * i + 1, 2 * j + 1));
        }
    }
    return tile;
}

template <typename Change>
Tile EveryPixelChanged(Tile tile, Change change) {
    for (std::uint8_t& p : tile) change(p);
    return tile;
}

constexpr std::uint8_t RampFirst = 84;
constexpr std::uint8_t RampLast = 93;
constexpr std::uint8_t CycledFirst = 179;

// The current tile becomes `changed`, shown in the three views.
void Apply(const Tile& changed) {
    tileset::Current() = changed;
    editorscreen::DrawTileViews();
}

}  // namespace

Tile CheckerMixed(const Tile& tile, std::uint8_t colour) {
    return CheckerChanged(tile, [colour](std::uint8_t& p) { p = colour; });
}

Tile CheckeredUp(const Tile& tile) {
    return CheckerChanged(tile, [](std::uint8_t& p) { ++p; });
}

Tile CheckeredDown(const Tile& tile) {
    return CheckerChanged(tile, [](std::uint8_t& p) { --p; });
}

// Background stays background; the brightest index wraps round into it.
Tile Brightened(const Tile& tile) {
    return EveryPixelChanged(tile, [](std::uint8_t& p) {
        if (p != 0) ++p;
    });
}

Tile Darkened(const Tile& tile) {
    return EveryPixelChanged(tile, [](std::uint8_t& p) {
        if (p != 0) --p;
    });
}

// The blue ramp onto the cycled range, one for one.
Tile BlueRampRemapped(const Tile& tile) {
    return EveryPixelChanged(tile, [](std::uint8_t& p) {
        if (p >= RampFirst && p <= RampLast) p = static_cast<std::uint8_t>(p - RampFirst + CycledFirst);
    });
}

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

void CheckerMix() { Apply(CheckerMixed(tileset::Current(), tileset::DrawColour)); }

void CheckerUp() { Apply(CheckeredUp(tileset::Current())); }

void CheckerDown() { Apply(CheckeredDown(tileset::Current())); }

void BrightenTile() {
    Apply(Brightened(tileset::Current()));
    mouse::RefreshScreen();
}

void DarkenTile() {
    Apply(Darkened(tileset::Current()));
    mouse::RefreshScreen();
}

void RemapBlueRamp() {
    Apply(BlueRampRemapped(tileset::Current()));
    mouse::RefreshScreen();
}

}  // namespace paint
