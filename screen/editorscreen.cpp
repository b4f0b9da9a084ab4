/*
 * Draws the tile editor's screen and manages its colours. Drawing goes through video's pixel and
 * row calls and becomes visible with the flip that ends DrawEditorScreen; the other drawing
 * functions leave the flip to their caller, except that a pressed button is drawn straight into
 * the visible frame. Colours travel separately: TileColours holds what is to be loaded, and
 * SetupPalette and DrawEditorScreen copy it to the DAC. A game's palette therefore has to be
 * handed over before DrawEditorScreen, which alone loads the entries above 127.
 */
#include "screen/editorscreen.h"

#include <string>

#include "tileset/tileset.h"
#include "screen/editorpalette.h"
#include "screen/console.h"
#include "screen/font.h"
#include "screen/video.h"

namespace editorscreen {

namespace {

// Outline colours from the last interface ramp, which brightens from (15, 10, 6) at 251 to (55,
// 30, 10) at 255. A game's palette stops at 240, so it leaves the outlines as they are.
constexpr std::uint8_t DarkCorner = 251;
constexpr std::uint8_t DarkEdge = 252;
constexpr std::uint8_t LightEdge = 254;
constexpr std::uint8_t LightCorner = 255;

// The last ten entries that the colour chooser offers. At 150 ms a step, a full turn takes at
// least 1.5 seconds.
constexpr std::uint8_t CycleFirst = 179;
constexpr std::uint8_t CycleLast = 188;
constexpr int CycleLength = CycleLast - CycleFirst + 1;
constexpr std::uint16_t CycleStepMs = 150;

using Plot = void (*)(std::uint16_t, std::uint16_t, std::uint8_t);

// The colours that SetupPalette writes, and with a game's palette the
// entries above them that DrawEditorScreen gives it.
editorpalette::Palette TileColours = editorpalette::EditorPalette;
// Set by UseGameColours and not cleared again here; it tells DrawEditorScreen to load entries 128
// to 240 as well.
bool GameColours = false;

// One outline in the fixed order of its four edges and two corners; the
// corners drawn last decide the two that the edges share.
void Box(Plot plot, int x1, int y1, int x2, int y2, std::uint8_t topLeft, std::uint8_t bottomRight,
         std::uint8_t firstCorner, std::uint8_t lastCorner) {
    auto put = [plot](int x, int y, std::uint8_t colour) {
        plot(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), colour);
    };
    // For a box from (0, 0) to (9, 9), the top edge covers x 0 to 8 and the bottom 1 to 9. Pixel
    // (9, 0) gets bottomRight from the right edge; (0, 9) is drawn by the bottom edge and then
    // overwritten with topLeft by the left one.
    for (int x = x1; x <= x2 - 1; ++x) put(x, y1, topLeft);
    for (int x = x1 + 1; x <= x2; ++x) put(x, y2, bottomRight);
    for (int y = y1; y <= y2 - 1; ++y) put(x2, y, bottomRight);
    for (int y = y1 + 1; y <= y2; ++y) put(x1, y, topLeft);
    put(x1, y1, firstCorner);
    put(x2, y2, lastCorner);
}

// The tile at its real size, its top-left pixel at `origin`.
void PutTile(const tileset::Tile& tile, Point origin) {
    for (int r = 0; r < tileset::TileSide; ++r)
        video::PutRow(origin.x, static_cast<std::uint16_t>(origin.y + r), tile.data() + r * tileset::TileSide,
                      tileset::TileSide);
}

// Components are 6-bit DAC values, 0 to 63, and are passed on without scaling.
void Set(int entry, const editorpalette::Rgb& rgb) { video::SetPal(static_cast<std::uint8_t>(entry), rgb.red, rgb.green, rgb.blue); }

void Set(int entry, int red, int green, int blue) {
    video::SetPal(static_cast<std::uint8_t>(entry), static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                  static_cast<std::uint8_t>(blue));
}

}  // namespace

void BoxRaised(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
    Box(&video::PutPixel, x1, y1, x2, y2, LightEdge, DarkEdge, LightCorner, DarkCorner);
}

void BoxSunken(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
    Box(&video::PutPixel, x1, y1, x2, y2, DarkEdge, LightEdge, DarkCorner, LightCorner);
}

// Straight into the visible frame: the VirtualScreen keeps the raised button,
// so the next refresh releases it again.
void BoxPressed(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
    Box(&video::PutVgaPixel, x1, y1, x2, y2, DarkEdge, LightEdge, DarkCorner, LightCorner);
}

// Both corners are included. The test x1 <= x2 guards the width: with x1 = 5 and x2 = 3 it would
// be -1, which becomes 65535 in 16 bits. A right edge at or beyond FrameWidth takes the slower
// path, which hands every pixel to PutPixel.
void FillRect(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2, std::uint8_t colour) {
    if (x2 < pc::FrameWidth) {
        for (int y = y1; x1 <= x2 && y <= y2; ++y)
            video::FillRow(x1, static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(x2 - x1 + 1), colour);
        return;
    }
    for (int x = x1; x <= x2; ++x)
        for (int y = y1; y <= y2; ++y)
            video::PutPixel(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), colour);
}

// Waits until the button is released or the pointer leaves the hit area, and gives true if the
// pointer is then still inside. The pointer is hidden during the drawing because BoxPressed writes
// to the visible frame.
bool TrackButton(const Control& control) {
    mouse::MouseHide();
    BoxPressed(control.box);
    mouse::MouseShow();
    while (mouse::MouseButtonDown() && mouse::MouseIn(control.hit)) {
    }
    return mouse::MouseIn(control.hit);
}

// A cell is 10 pixels wide with an outline on its border, so only the 8 by 8 inside is filled:
// column 3 covers x 31 to 38.
void DrawCell(std::uint8_t c, std::uint8_t r, std::uint8_t colour) {
    FillRect(static_cast<std::uint16_t>(10 * c + 1), static_cast<std::uint16_t>(10 * r + 1),
             static_cast<std::uint16_t>(10 * c + 8), static_cast<std::uint16_t>(10 * r + 8), colour);
}

void DrawTileViews() {
    const tileset::Tile& tile = tileset::Current();
    for (int r = 0; r < tileset::TileSide; ++r)
        for (int c = 0; c < tileset::TileSide; ++c)
            DrawCell(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(r), tile[r * tileset::TileSide + c]);
    PutTile(tile, OneToOneView);
    PutTile(tile, PreviewCentre);
}

// Position 0 and those above 8 are ignored. The tile's pixels are copied to the screen, so a
// neighbour keeps showing the tile that was current when it was drawn.
void DrawNeighbour(std::uint8_t position) {
    if (position < 1 || position > 8) return;
    PutTile(tileset::Current(), NeighbourOrigin[position]);
}

void DrawTileNumber() {
    FillRect(230, 14, 252, 22, NumberBoxColour);
    std::string digits = std::to_string(tileset::CurrentTile);
    // Padding to three characters keeps the number right-aligned: 7 becomes two spaces and a 7.
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), ' ');
    font::DrawText(230, 14, TextBase, digits);
}

void DrawColourSwatch() { FillRect(297, 3, 316, 9, tileset::DrawColour); }

void DrawSetName() {
    BoxRaised(SetNameField.box);
    const std::string& name = tileset::SetName;
    if (name.empty()) return;
    // The start moves 4 pixels left for each character, so 8 characters begin at x 228. The name
    // must not exceed 65 characters, or the start would fall below 0.
    font::DrawText(static_cast<std::uint16_t>(260 - 4 * name.size()), 2, TextBase, name);
}

void DrawPalettePanel() {
    BoxSunken(284, 18, 318, 171);
    BoxRaised(285, 19, 317, 170);
    for (int j = 0; j < ChooserRows; ++j) {
        for (int i = 0; i < ChooserColumns; ++i) {
            const mouse::Rect& square = ChooserCell(i, j).box;
            FillRect(square.x1, square.y1, square.x2, square.y2, ChooserColour(i, j));
        }
    }
    // The swatch is painted with entry 0, so it follows SetBackgroundGrey and SetBackgroundBlack
    // without being redrawn.
    const mouse::Rect& swatch = TransparentSwatch.box;
    BoxSunken(swatch.x1 - 2, swatch.y1 - 2, swatch.x2 + 2, swatch.y2 + 2);
    BoxRaised(swatch.x1 - 1, swatch.y1 - 1, swatch.x2 + 1, swatch.y2 + 1);
    FillRect(swatch.x1, swatch.y1, swatch.x2, swatch.y2, 0);
}

// Changes only the table, not the DAC. Entry 0 and the interface ramps of the given palette are
// ignored.
void UseGameColours(const editorpalette::Palette& colours) {
    for (int e = editorpalette::GameColoursFirst; e <= editorpalette::GameColoursLast; ++e) TileColours[e] = colours[e];
    GameColours = true;
}

// Leaves entry 0 alone, so a background chosen earlier survives this call.
void SetupPalette() {
    for (int e = editorpalette::TileColoursFirst; e <= editorpalette::TileColoursLast; ++e) Set(e, TileColours[e]);
}

void SetBackgroundGrey() { video::SetPal(0, 32, 32, 32); }

void SetBackgroundBlack() { video::SetPal(0, 0, 0, 0); }

// Turns the ten colours by one entry a step until a key waits; at least one step is always made. A
// break found while keys are being discarded ends the program from inside this call.
void CycleColours() {
    mouse::MouseHide();
    // A key typed before the cycling began must not end it at once.
    console::DiscardKeys();
    do {
        std::uint8_t red[CycleLength], green[CycleLength], blue[CycleLength];
        // All ten are read before any is written, since each entry takes its predecessor's colour:
        // 180 gets that of 179, and 179 gets that of 188.
        for (int k = 0; k < CycleLength; ++k)
            video::GetPal(static_cast<std::uint8_t>(CycleFirst + k), red[k], green[k], blue[k]);
        for (int k = 0; k + 1 < CycleLength; ++k)
            video::SetPal(static_cast<std::uint8_t>(CycleFirst + 1 + k), red[k], green[k], blue[k]);
        video::SetPal(CycleFirst, red[CycleLength - 1], green[CycleLength - 1], blue[CycleLength - 1]);
        console::Delay(CycleStepMs);
        // Waiting last lets the next pass start its palette work at the retrace.
        video::WaitRetrace();
    } while (!console::KeyAvailable());
    SetupPalette();
    mouse::MouseShow();
    // The key that stopped the cycling does nothing else.
    console::DiscardKeys();
}

void DrawEditorScreen() {
    // Blackening everything first also clears entries 128 to 240, which nothing below reloads
    // unless a game's palette is in use.
    for (int e = 0; e <= 255; ++e) Set(e, 0, 0, 0);
    for (int e = editorpalette::RampsFirst; e <= editorpalette::RampsLast; ++e) Set(e, editorpalette::EditorPalette[e]);
    if (GameColours)
        for (int e = editorpalette::TileColoursLast + 1; e <= editorpalette::GameColoursLast; ++e) Set(e, TileColours[e]);

    FillRect(0, 0, 319, 199, PanelColour);
    BoxRaised(200, 0, 319, 199);
    // These outlines frame the insides that DrawCell fills, so the cells have to follow the panel
    // fill.
    for (int c = 0; c < tileset::TileSide; ++c)
        for (int r = 0; r < tileset::TileSide; ++r)
            BoxRaised(static_cast<std::int16_t>(10 * c), static_cast<std::int16_t>(10 * r),
                      static_cast<std::int16_t>(10 * c + 9), static_cast<std::int16_t>(10 * r + 9));
    BoxSunken(202, 2, 223, 23);
    DrawTileViews();

    for (const Control* button : {&LoadButton, &SaveButton, &FillButton, &ExitButton, &FlipButton, &MirrorButton, &RotateButton})
        BoxRaised(button->box);
    // Two engraved lines, each a dark one with a light one shifted one pixel right and down: the
    // upright one runs from y 55 to 64 at x 209, its light partner from 56 to 65 at x 210.
    for (int i = 1; i <= 10; ++i) {
        video::PutPixel(209, static_cast<std::uint16_t>(54 + i), DarkEdge);
        video::PutPixel(210, static_cast<std::uint16_t>(55 + i), LightEdge);
        video::PutPixel(static_cast<std::uint16_t>(224 + i), 54, DarkEdge);
        video::PutPixel(static_cast<std::uint16_t>(225 + i), 55, LightEdge);
    }
    font::DrawText(286, 188, TextBase, "EXIT");
    font::DrawText(205, 175, TextBase, "Load");
    font::DrawText(245, 175, TextBase, "Save");
    font::DrawText(286, 175, TextBase, "Fill");

    BoxRaised(295, 1, 318, 11);
    BoxSunken(296, 2, 317, 10);
    DrawColourSwatch();
    SetupPalette();
    DrawPalettePanel();
    DrawSetName();
    // All eight neighbours start out as copies of the current tile.
    for (std::uint8_t p = 1; p <= 8; ++p) DrawNeighbour(p);
    BoxSunken(229, 13, 253, 23);
    DrawTileNumber();
    video::FlipScreen();
}

}  // namespace editorscreen
