// The PC's text screen in the window: 80 columns by 25 rows in the 16 text
// colours on black, written as the console writes the terminal, so that a
// run started without a terminal shows its start-up lines and waits for its
// key in the window. The characters are those of the programs' own font.
#include <array>
#include <cstdint>

#include "platform/window/sdl_parts.h"
#include "platform/window/sdl_state.h"

namespace window::sdl::text {

namespace {

constexpr int Columns = TextState::Columns, Rows = TextState::Rows;
constexpr int CellW = 8, CellH = 16;
static_assert(ScreenW == Columns * CellW && ScreenH == Rows * CellH);
// The font's glyphs: 7 columns of 9 rows each, column by column, codes 32..126.
constexpr int GlyphColumns = 7, GlyphRows = 9, FirstCode = 32, LastCode = 126;
constexpr std::uint8_t Glyphs[] = {
#include "text_glyphs.inc"
};
static_assert(sizeof Glyphs == (LastCode - FirstCode + 1) * GlyphColumns * GlyphRows);

// The PC's 16 text colours.
constexpr std::array<std::uint32_t, 16> Palette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
using Cell = TextState::Cell;

void NewLine(TextState& t) {
    t.column = 0;
    if (++t.row < Rows) return;
    t.row = Rows - 1;
    std::copy(t.cells.begin() + Columns, t.cells.end(), t.cells.begin());
    std::fill(t.cells.end() - Columns, t.cells.end(), Cell{});
}

// A shade of the glyph: 1 the colour itself, up to 5 the darkest edge.
std::uint32_t Shade(std::uint32_t rgb, int shade) {
    const int keep = 6 - shade;
    const std::uint32_t r = ((rgb >> 16) & 0xFF) * keep / 5, g = ((rgb >> 8) & 0xFF) * keep / 5, b = (rgb & 0xFF) * keep / 5;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

void DrawCell(std::uint32_t* picture, int x, int y, const Cell& cell, bool cursor) {
    std::uint32_t* top = &picture[static_cast<std::size_t>(y) * CellH * ScreenW + x * CellW];
    for (int py = 0; py < CellH; ++py) std::fill_n(top + py * ScreenW, CellW, 0xFF000000u);
    const std::uint32_t rgb = Palette[cell.colour & 15];
    const auto code = static_cast<unsigned char>(cell.c);
    if (code >= FirstCode && code <= LastCode) {
        const std::uint8_t* glyph = &Glyphs[(code - FirstCode) * GlyphColumns * GlyphRows];
        // Rows 1..8 of the glyph (row 0 is always clear) twice each: the
        // sixteen rows of a text cell.
        for (int gx = 0; gx < GlyphColumns; ++gx) {
            for (int gy = 1; gy < GlyphRows; ++gy) {
                const int shade = glyph[gx * GlyphRows + gy];
                if (shade == 0) continue;
                const std::uint32_t c = Shade(rgb, shade > 5 ? 5 : shade);
                top[(2 * (gy - 1)) * ScreenW + gx] = c;
                top[(2 * (gy - 1) + 1) * ScreenW + gx] = c;
            }
        }
    }
    if (cursor) {
        for (int py = CellH - 2; py < CellH; ++py) std::fill_n(top + py * ScreenW, CellW - 1, 0xFF000000u | rgb);
    }
}

}  // namespace

void Write(std::string_view s) {
    TextState& t = S().text;
    for (char c : s) {
        if (c == '\n') {
            NewLine(t);
        } else if (c == '\r') {
            t.column = 0;
        } else {
            if (t.column == Columns) NewLine(t);
            t.cells[t.row * Columns + t.column] = Cell{c, t.colour};
            ++t.column;
        }
    }
}

void Colour(std::uint8_t c) { S().text.colour = c & 15; }

void Clear() {
    TextState& t = S().text;
    t.cells.fill(Cell{});
    t.column = t.row = 0;
}

void Draw(std::uint32_t* out) {
    const TextState& t = S().text;
    for (int y = 0; y < Rows; ++y)
        for (int x = 0; x < Columns; ++x)
            DrawCell(out, x, y, t.cells[y * Columns + x], x == t.column && y == t.row);
    if (t.column == Columns) DrawCell(out, Columns - 1, t.row, t.cells[t.row * Columns + Columns - 1], true);
}

}  // namespace window::sdl::text
