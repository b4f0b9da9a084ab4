// The editor screen: layout, palette and the drawing operations with which
// the editor keeps it up to date.
#pragma once

#include <cstdint>

#include "screen/editorpalette.h"

#include "screen/mouse.h"

namespace editorscreen {

// Places of the layout, screen pixels.
struct Point {
    std::uint16_t x, y;
};
// NeighbourOrigin of positions 1..8; index 0 unused.
constexpr Point NeighbourOrigin[9] = {{0, 0},     {213, 103}, {233, 103}, {253, 103}, {213, 123},
                                      {253, 123}, {213, 143}, {233, 143}, {253, 143}};
constexpr Point PreviewCentre = {233, 123};
constexpr Point OneToOneView = {203, 3};

// The palette's layout (the chooser's entries), from the palette itself.
using editorpalette::ChooserColumns;
using editorpalette::ChooserFirst;
using editorpalette::ChooserLast;
using editorpalette::ChooserRows;

// Interface colours of the palette's three ramps.
constexpr std::uint8_t RedTextBase = 241;
constexpr std::uint8_t TextBase = 246;
constexpr std::uint8_t NumberBoxColour = 250;
constexpr std::uint8_t PanelColour = 253;

// Where the mouse hits what is drawn in `box` (screen pixels): the same
// rectangle in mouse coordinates, one pixel above and left of the box.
constexpr mouse::Rect HitArea(const mouse::Rect& box) {
    auto at = [](int v) { return static_cast<std::uint16_t>(v < 0 ? 0 : v); };
    return {at(2 * (box.x1 - 1)), at(box.y1 - 1), at(2 * (box.x2 - 1)), at(box.y2 - 1)};
}

// An element the mouse acts on: the box drawn for it and where the mouse
// hits it. The drawing, the edit loop's hit tests and the tests all take
// both from here.
struct Control {
    mouse::Rect box;
    mouse::Rect hit;
};
constexpr Control ControlAt(const mouse::Rect& box) { return {box, HitArea(box)}; }

// The panel's buttons and the set-name field.
constexpr Control LoadButton = ControlAt({204, 174, 236, 184});
constexpr Control SaveButton = ControlAt({244, 174, 276, 184});
constexpr Control FillButton = ControlAt({285, 174, 317, 184});
constexpr Control ExitButton = ControlAt({285, 187, 317, 197});
constexpr Control FlipButton = ControlAt({205, 50, 214, 70});
constexpr Control MirrorButton = ControlAt({220, 50, 240, 59});
constexpr Control RotateButton = ControlAt({230, 62, 240, 70});
constexpr Control SetNameField = ControlAt({225, 1, 294, 11});
// The transparent swatch: colour 0, inside its raised frame.
constexpr Control TransparentSwatch = ControlAt({270, 20, 280, 30});

// The preview's neighbour n (1..8): the picture at NeighbourOrigin[n].
constexpr Control Neighbour(int n) {
    const Point o = NeighbourOrigin[n];
    return ControlAt({o.x, o.y, static_cast<std::uint16_t>(o.x + 19), static_cast<std::uint16_t>(o.y + 19)});
}

// The colour chooser: its ChooserColumns x ChooserRows squares of 6x6, and
// the whole of them (the area the mouse must be in before any square is
// tested).
constexpr Control ChooserCell(int column, int row) {
    const auto x = static_cast<std::uint16_t>(286 + 6 * column), y = static_cast<std::uint16_t>(20 + 6 * row);
    return ControlAt({x, y, static_cast<std::uint16_t>(x + 5), static_cast<std::uint16_t>(y + 5)});
}
constexpr Control Chooser = ControlAt({286, 20, 315, 169});
constexpr std::uint8_t ChooserColour(int column, int row) {
    return static_cast<std::uint8_t>(ChooserFirst + ChooserColumns * row + column);
}

void BoxRaised(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
void BoxSunken(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
void BoxPressed(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
inline void BoxRaised(const mouse::Rect& r) { BoxRaised(r.x1, r.y1, r.x2, r.y2); }
inline void BoxSunken(const mouse::Rect& r) { BoxSunken(r.x1, r.y1, r.x2, r.y2); }
inline void BoxPressed(const mouse::Rect& r) { BoxPressed(r.x1, r.y1, r.x2, r.y2); }
// Fills the rectangle of the VirtualScreen with one colour.
void FillRect(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2, std::uint8_t colour);

// Press and release on a control: its box drawn pressed in the visible
// frame while the button is held on it; true when the release comes inside.
bool TrackButton(const Control& control);

void DrawCell(std::uint8_t c, std::uint8_t r, std::uint8_t colour);
void DrawTileViews();
void DrawNeighbour(std::uint8_t position);
void DrawTileNumber();
void DrawColourSwatch();
void DrawSetName();
void DrawPalettePanel();

// Entries 1..240 from `colours` in place of the table's tile colours and the
// black above them, for the rest of the run; the background and the ramps
// stay the editor's.
void UseGameColours(const editorpalette::Palette& colours);
void SetupPalette();
void SetBackgroundGrey();
void SetBackgroundBlack();
void CycleColours();

void DrawEditorScreen();

}  // namespace editorscreen
