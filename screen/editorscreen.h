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

// The panel's buttons and fields, screen pixels.
constexpr mouse::Rect LoadButton = {204, 174, 236, 184};
constexpr mouse::Rect SaveButton = {244, 174, 276, 184};
constexpr mouse::Rect FillButton = {285, 174, 317, 184};
constexpr mouse::Rect ExitButton = {285, 187, 317, 197};
constexpr mouse::Rect FlipButton = {205, 50, 214, 70};
constexpr mouse::Rect MirrorButton = {220, 50, 240, 59};
constexpr mouse::Rect RotateButton = {230, 62, 240, 70};
constexpr mouse::Rect SetNameField = {225, 1, 294, 11};

void BoxRaised(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
void BoxSunken(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
void BoxPressed(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
inline void BoxRaised(const mouse::Rect& r) { BoxRaised(r.x1, r.y1, r.x2, r.y2); }
inline void BoxSunken(const mouse::Rect& r) { BoxSunken(r.x1, r.y1, r.x2, r.y2); }
inline void BoxPressed(const mouse::Rect& r) { BoxPressed(r.x1, r.y1, r.x2, r.y2); }
// Fills the rectangle of the VirtualScreen with one colour.
void FillRect(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2, std::uint8_t colour);

bool TrackButton(const mouse::Rect& region, const mouse::Rect& box);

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
