// The editor screen: bevels, the layout of the whole screen, the fields of
// the panel, the palette tables, the button protocol and the colour cycling.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "tileset/tileset.h"
#include "platform/pc/input.h"
#include "platform/pc/pc.h"
#include "screen/console.h"
#include "screen/editorscreen.h"
#include "screen/font.h"
#include "screen/mouse.h"
#include "screen/video.h"
#include "tests/support/headless.h"

namespace {

namespace es = editorscreen;
using testing_support::HeadlessPc;

// A tile whose every pixel tells where it is.
std::uint8_t Sample(int c, int r) { return static_cast<std::uint8_t>((c * 7 + r * 3) % 128); }

// Sets up the machine and the program's global state for one test. The globals point into the
// arrays held here, so the fixture must outlive every drawing call, and only one may exist at a
// time. The pc member comes first, so it is built before the others and destroyed after them.
struct ScreenFixture {
    HeadlessPc pc;
    std::array<tileset::Tile, tileset::TileCount> tiles{};
    std::array<std::uint8_t, font::FontBytes> glyphs{};

    explicit ScreenFixture(host::Script script = {}) : pc(std::move(script)) {
        video::VideoInit();
        pc::SetMode(pc::ModeGraphics);
        // The tile set holds pointers, not copies: a test that writes to tiles changes what is
        // drawn next.
        for (int t = 0; t < tileset::TileCount; ++t) tileset::TileSet[t] = &tiles[t];
        // Tiles are stored row by row, so column c of row r is at r x 20 + c. Only tile 3 gets a
        // pattern; the others stay all zero.
        for (int c = 0; c < 20; ++c)
            for (int r = 0; r < 20; ++r) tiles[3][r * 20 + c] = Sample(c, r);
        tileset::CurrentTile = 3;
        // The glyphs are a copy, so MarkerFont and SolidFont can overwrite them without spoiling
        // the built-in font for later tests.
        std::copy(font::BuiltInFont.begin(), font::BuiltInFont.end(), glyphs.begin());
        font::FontData = glyphs.data();
    }
    // The globals are cleared while the arrays still exist, so that none is left pointing at dead
    // memory. The screen buffer is released only if it is still there, since a test may have given
    // it up already.
    ~ScreenFixture() {
        font::FontData = nullptr;
        tileset::TileSet.fill(nullptr);
        if (video::VirtualScreen != nullptr) video::VideoExit();
    }

    // At reads the buffer that is drawn into and Vga the visible frame; both have 320 bytes a row.
    // Comparing the two shows whether something was drawn only in one of them.
    static std::uint8_t At(int x, int y) { return video::VirtualScreen[y * 320 + x]; }
    static std::uint8_t Vga(int x, int y) { return pc::VideoMemory()[y * 320 + x]; }
    // This is a snapshot: later drawing does not change it. It covers the whole buffer, which is
    // why the callers limit their counts to the first 64000 bytes, the visible part.
    static std::vector<std::uint8_t> Screen() {
        return {video::VirtualScreen, video::VirtualScreen + video::VirtualScreenBytes};
    }
    static std::array<std::uint8_t, 3> Pal(int entry) {
        std::array<std::uint8_t, 3> rgb{};
        video::GetPal(static_cast<std::uint8_t>(entry), rgb[0], rgb[1], rgb[2]);
        return rgb;
    }
    // Glyphs that mark which code was drawn: one pixel at the glyph's top
    // left, of colour base + code - 32; space stays empty.
    void MarkerFont() {
        glyphs.fill(0);
        // A glyph value of 1 stands for the base colour itself, so the stored number is one more
        // than the offset: '0', code 48, is stored as 17 and appears as base + 16. The table
        // starts at the space, hence the 32 taken off the code.
        for (int code = 33; code <= 126; ++code) glyphs[(code - 32) * font::GlyphBytes] = static_cast<std::uint8_t>(code - 31);
    }
    void SolidFont() {
        glyphs.fill(1);
        // The first glyph is the space, which must stay empty.
        std::fill(glyphs.begin(), glyphs.begin() + font::GlyphBytes, 0);
    }
};

// Googletest builds a new object for each test, so each starts with a fresh machine, tiles and
// glyphs.
struct EditorScreenTest : ::testing::Test, ScreenFixture {};

using Rgb = std::array<std::uint8_t, 3>;
using Frame = std::uint8_t (*)(int, int);

// Every pixel of the outline, corners included, against the two bevels.
void ExpectBevel(Frame frame, int x1, int y1, int x2, int y2, bool raised, const std::string& what) {
    // Light falls from the top left. A raised box has 254 at the top and left and 252 at the
    // bottom and right; a sunken one swaps them. The corner where the light edges meet goes one
    // step further, to 255 or 251, and so does the opposite one.
    const std::uint8_t light = raised ? 254 : 252, dark = raised ? 252 : 254;
    const std::uint8_t first = raised ? 255 : 251, last = raised ? 251 : 255;
    SCOPED_TRACE(what);
    // The corners are left out here because they have colours of their own, checked below.
    for (int x = x1 + 1; x < x2; ++x) {
        EXPECT_EQ(frame(x, y1), light) << "top " << x;
        EXPECT_EQ(frame(x, y2), dark) << "bottom " << x;
    }
    for (int y = y1 + 1; y < y2; ++y) {
        EXPECT_EQ(frame(x1, y), light) << "left " << y;
        EXPECT_EQ(frame(x2, y), dark) << "right " << y;
    }
    EXPECT_EQ(frame(x1, y1), first);
    EXPECT_EQ(frame(x2, y2), last);
    // In a box one pixel wide or high these two corners fall on the other two, already checked. In
    // a proper box they belong to the sides: the top right to the dark right edge, the bottom left
    // to the light left edge.
    if (x1 != x2 && y1 != y2) {
        EXPECT_EQ(frame(x2, y1), dark) << "top right";
        EXPECT_EQ(frame(x1, y2), light) << "bottom left";
    }
}

void ExpectFill(Frame frame, int x1, int y1, int x2, int y2, std::uint8_t colour, const std::string& what) {
    // The wrong pixels are counted, so that a bad area gives one failure and not one for each
    // pixel. Both corners belong to the area.
    int wrong = 0;
    for (int x = x1; x <= x2; ++x)
        for (int y = y1; y <= y2; ++y) wrong += frame(x, y) != colour;
    EXPECT_EQ(wrong, 0) << what;
}

// --- Bevels --------------------------------------------------------------------

TEST_F(EditorScreenTest, BoxesDrawTheirOutlineOnlyWithTheCornersLast) {
    struct Case {
        int x1, y1, x2, y2;
    };
    // The third box is 2 by 2 and so has no inside at all; the last one reaches the right and
    // bottom edges of the screen.
    const Case cases[] = {{10, 10, 30, 20}, {0, 0, 9, 9}, {100, 50, 101, 51}, {200, 0, 319, 199}};
    for (const bool raised : {true, false}) {
        for (const Case& c : cases) {
            // No bevel uses colour 7, so every pixel that still has it was not touched.
            std::memset(video::VirtualScreen, 7, 64000);
            if (raised)
                es::BoxRaised(c.x1, c.y1, c.x2, c.y2);
            else
                es::BoxSunken(c.x1, c.y1, c.x2, c.y2);
            const std::string what = std::string(raised ? "raised " : "sunken ") + std::to_string(c.x1) + "," +
                                     std::to_string(c.y1) + "-" + std::to_string(c.x2) + "," + std::to_string(c.y2);
            ExpectBevel(&At, c.x1, c.y1, c.x2, c.y2, raised, what);
            // Inside and outside stay as they were.
            auto screen = Screen();
            // Two full rows and two sides without their corners: the first box gives 2 x 21 + 2 x
            // 9 = 60 pixels, the 2 by 2 box 4 + 0.
            const int outline = 2 * (c.x2 - c.x1 + 1) + 2 * (c.y2 - c.y1 - 1);
            EXPECT_EQ(std::count(screen.begin(), screen.begin() + 64000, 7), 64000 - outline) << what;
        }
    }
}

TEST_F(EditorScreenTest, DegenerateBoxesKeepTheDrawingOrder) {
    struct Case {
        bool raised;
        int x1, y1, x2, y2;
        std::vector<std::pair<int, std::uint8_t>> pixels;  // x on row 5, colour
    };
    // Where edges and corners share a pixel the one drawn last shows, so these cases fix the
    // drawing order itself. Changing it would leave normal boxes almost the same but fail here.
    const Case cases[] = {
        {true, 5, 5, 5, 5, {{5, 251}}},  // the second corner wins
        {false, 5, 5, 5, 5, {{5, 255}}},
        // One row high: the bottom edge overdraws the top one, then the corners.
        {true, 5, 5, 9, 5, {{5, 255}, {6, 252}, {8, 252}, {9, 251}, {10, 7}}},
        {false, 5, 5, 9, 5, {{5, 251}, {6, 254}, {8, 254}, {9, 255}, {10, 7}}},
    };
    for (const Case& c : cases) {
        std::memset(video::VirtualScreen, 7, 64000);
        if (c.raised)
            es::BoxRaised(c.x1, c.y1, c.x2, c.y2);
        else
            es::BoxSunken(c.x1, c.y1, c.x2, c.y2);
        for (auto [x, colour] : c.pixels) EXPECT_EQ(At(x, 5), colour) << c.raised << " " << c.x2 << " x " << x;
        // The rows above and below must be untouched: a box of no height must not spill over.
        EXPECT_EQ(At(5, 4), 7);
        EXPECT_EQ(At(5, 6), 7);
    }
    std::memset(video::VirtualScreen, 7, 64000);
    es::BoxRaised(0, 0, 9, 9);
    // In a normal box the order shows as well: the top right corner has the colour of the right
    // edge, the bottom left that of the left edge.
    EXPECT_EQ(At(9, 0), 252);
    EXPECT_EQ(At(0, 9), 254);
}

TEST_F(EditorScreenTest, BoxPressedDrawsSunkenIntoTheVisibleFrameOnly) {
    std::memset(video::VirtualScreen, 7, 64000);
    es::BoxPressed(es::SaveButton.box);
    // The numbers are the save button's drawn box, written out so that a change to the layout is
    // noticed too.
    ExpectBevel(&Vga, 244, 174, 276, 184, false, "pressed");
    auto screen = Screen();
    // The buffer must keep no trace of the pressed look, so that the next copy to the screen
    // brings the raised button back.
    EXPECT_EQ(std::count(screen.begin(), screen.begin() + 64000, 7), 64000);
}

// --- The whole screen -------------------------------------------------------------

struct DrawnScreen : EditorScreenTest {
    // The palette is spoilt first and the screen drawn after it, so that any entry the drawing
    // fails to set still reads 9, 9, 9 in the palette test.
    void SetUp() override {
        // Leftovers that the screen must not show.
        for (int e = 0; e < 256; ++e) video::SetPal(static_cast<std::uint8_t>(e), 9, 9, 9);
        es::DrawEditorScreen();
    }
};

TEST_F(DrawnScreen, IsShownAsDrawn) {
    // Drawing the screen includes showing it: both frames must agree without a further call by the
    // test.
    EXPECT_EQ(std::memcmp(pc::VideoMemory(), video::VirtualScreen, 64000), 0);
}

TEST_F(DrawnScreen, GridShowsTheCurrentTileInBevelledCells) {
    for (int c = 0; c < 20; ++c) {
        for (int r = 0; r < 20; ++r) {
            // Each tile pixel becomes a cell of 10 by 10 with a bevel one pixel wide, so 8 by 8
            // are left for the colour. Pixel 5, 6 fills 51 to 58 across and 61 to 68 down with 35
            // + 18 = 53.
            ExpectBevel(&At, 10 * c, 10 * r, 10 * c + 9, 10 * r + 9, true, "cell");
            ExpectFill(&At, 10 * c + 1, 10 * r + 1, 10 * c + 8, 10 * r + 8, Sample(c, r), "cell interior");
        }
    }
}

TEST_F(DrawnScreen, OneToOneViewAndAllNinePreviewTilesShowTheCurrentTile) {
    ExpectBevel(&At, 202, 2, 223, 23, false, "1:1 frame");
    std::vector<es::Point> origins = {es::OneToOneView, es::PreviewCentre};
    // The neighbours are numbered from 1 to 8 and the centre is kept apart, so the loop must not
    // start at 0.
    for (int p = 1; p <= 8; ++p) origins.push_back(es::NeighbourOrigin[p]);
    EXPECT_EQ(es::NeighbourOrigin[1].x, 213);
    EXPECT_EQ(es::NeighbourOrigin[1].y, 103);
    EXPECT_EQ(es::NeighbourOrigin[8].x, 253);
    EXPECT_EQ(es::NeighbourOrigin[8].y, 143);
    for (const es::Point& o : origins) {
        int wrong = 0;
        for (int c = 0; c < 20; ++c)
            for (int r = 0; r < 20; ++r) wrong += At(o.x + c, o.y + r) != Sample(c, r);
        EXPECT_EQ(wrong, 0) << o.x << "," << o.y;
    }
}

TEST_F(DrawnScreen, PanelButtonsAndGrooves) {
    ExpectBevel(&At, 200, 0, 319, 199, true, "panel");
    // These two points lie clear of all buttons and fields and show the bare panel colour, 253.
    EXPECT_EQ(At(205, 90), 253);
    EXPECT_EQ(At(250, 45), 253);
    const struct {
        mouse::Rect box;
        const char* name;
    } buttons[] = {{es::LoadButton.box, "Load"},     {es::SaveButton.box, "Save"},     {es::FillButton.box, "Fill"},
                   {es::ExitButton.box, "EXIT"},     {es::FlipButton.box, "flip"},     {es::MirrorButton.box, "mirror"},
                   {es::RotateButton.box, "rotate"}, {es::SetNameField.box, "set name"}};
    for (const auto& b : buttons) ExpectBevel(&At, b.box.x1, b.box.y1, b.box.x2, b.box.y2, true, b.name);

    // The vertical groove of the flip button and the horizontal one of the mirror button.
    for (int i = 1; i <= 10; ++i) {
        // A groove is a dark line with a light one beside it, shifted by one pixel both ways. The
        // flip button's lines run down from row 55 to 64 and from 56 to 65.
        EXPECT_EQ(At(209, 54 + i), 252);
        EXPECT_EQ(At(210, 55 + i), 254);
        EXPECT_EQ(At(224 + i, 54), 252);
        EXPECT_EQ(At(225 + i, 55), 254);
    }
    // The pixels just past the ends of the lines keep the panel colour, so a line that is one
    // pixel too long is caught.
    EXPECT_EQ(At(209, 54), 253);
    EXPECT_EQ(At(210, 55), 253);
    EXPECT_EQ(At(209, 65), 253);
    EXPECT_EQ(At(224, 54), 253);
    EXPECT_EQ(At(235, 54), 253);
    EXPECT_EQ(At(225, 55), 253);
    ExpectFill(&At, 231, 63, 239, 69, 253, "rotate button has no mark");
}

TEST_F(DrawnScreen, LabelsStandInTheirButtons) {
    const struct {
        int x, y;
        const char* text;
    } labels[] = {{205, 175, "Load"}, {245, 175, "Save"}, {286, 175, "Fill"}, {286, 188, "EXIT"}};
    // The snapshot must come first, because the loop draws over the labels in the same buffer.
    const auto drawn = Screen();
    for (const auto& l : labels) {
        // The same label drawn alone on the panel colour.
        es::FillRect(static_cast<std::uint16_t>(l.x), static_cast<std::uint16_t>(l.y),
                     static_cast<std::uint16_t>(l.x + 30), static_cast<std::uint16_t>(l.y + 8), 253);
        font::DrawText(static_cast<std::uint16_t>(l.x), static_cast<std::uint16_t>(l.y), 246, l.text);
        int wrong = 0, ink = 0;
        for (int x = l.x; x <= l.x + 30; ++x) {
            for (int y = l.y; y <= l.y + 8; ++y) {
                wrong += At(x, y) != drawn[y * 320 + x];
                // Counting the ink guards against an empty match: if no text were drawn at all,
                // both pictures would be bare panel and agree.
                ink += At(x, y) != 253;
            }
        }
        EXPECT_EQ(wrong, 0) << l.text;
        EXPECT_GT(ink, 20) << l.text;
    }
}

TEST_F(DrawnScreen, ColourSwatchChooserAndTransparentSwatch) {
    ExpectBevel(&At, 295, 1, 318, 11, true, "swatch frame");
    ExpectBevel(&At, 296, 2, 317, 10, false, "swatch well");
    ExpectFill(&At, 297, 3, 316, 9, 100, "DrawColour");

    ExpectBevel(&At, 284, 18, 318, 171, false, "chooser well");
    ExpectBevel(&At, 285, 19, 317, 170, true, "chooser frame");
    // The swatches are 6 by 6 and touch one another, 5 across and 25 down, with the colours
    // counted along the rows. The last one, i = 4 and j = 24, starts at 310, 164 and has colour 64
    // + 4 + 120 = 188.
    for (int j = 0; j < 25; ++j)
        for (int i = 0; i < 5; ++i)
            ExpectFill(&At, 286 + 6 * i, 20 + 6 * j, 291 + 6 * i, 25 + 6 * j, static_cast<std::uint8_t>(64 + i + 5 * j),
                       "swatch " + std::to_string(i) + "," + std::to_string(j));
    ExpectFill(&At, 286, 20, 291, 25, 64, "first swatch");
    ExpectFill(&At, 310, 164, 315, 169, 188, "last swatch");

    ExpectBevel(&At, 268, 18, 282, 32, false, "transparent well");
    ExpectBevel(&At, 269, 19, 281, 31, true, "transparent frame");
    ExpectFill(&At, 270, 20, 280, 30, 0, "transparent");
}

TEST_F(DrawnScreen, TileNumberBox) {
    ExpectBevel(&At, 229, 13, 253, 23, false, "number well");
    int background = 0, text = 0;
    for (int x = 230; x <= 252; ++x) {
        for (int y = 14; y <= 22; ++y) {
            background += At(x, y) == 250;
            text += At(x, y) >= 246 && At(x, y) <= 249;
        }
    }
    // The box is 23 by 9 inside, 207 pixels. As the two counts add up to that, no pixel has a
    // colour outside the background and the text shades.
    EXPECT_EQ(background + text, 23 * 9);
    EXPECT_GT(text, 5);
}

TEST_F(DrawnScreen, PaletteIsBlackButForTheRampsAndTheTileColours) {
    const struct {
        int entry;
        Rgb rgb;
    } ramps[] = {
        {241, {30, 5, 5}},   {242, {25, 5, 5}},   {243, {20, 5, 5}},   {244, {15, 5, 5}},   {245, {10, 5, 5}},
        {246, {29, 37, 45}}, {247, {23, 29, 35}}, {248, {17, 21, 25}}, {249, {11, 13, 15}}, {250, {5, 5, 5}},
        {251, {15, 10, 6}},  {252, {25, 15, 7}},  {253, {35, 20, 8}},  {254, {45, 25, 9}},  {255, {55, 30, 10}},
    };
    for (const auto& r : ramps) EXPECT_EQ(Pal(r.entry), r.rgb) << r.entry;
    // Entries 179 to 188 are the ones that the colour cycling moves; here they must be black like
    // the rest.
    for (int e : {0, 128, 150, 179, 188, 200, 240}) EXPECT_EQ(Pal(e), (Rgb{0, 0, 0})) << e;
    EXPECT_EQ(Pal(113), (Rgb{63, 63, 63}));
}

// --- The fields ----------------------------------------------------------------------

TEST_F(EditorScreenTest, TileNumberStandsRightAlignedInThreePlaces) {
    // The marker glyphs have a single pixel each, so the colour at the top left of a place tells
    // which character stands there.
    MarkerFont();
    struct Case {
        std::uint8_t tile;
        const char* shown;
    };
    const Case cases[] = {{0, "  0"}, {7, "  7"}, {19, " 19"}, {10, " 10"}};
    for (const Case& c : cases) {
        es::FillRect(230, 14, 252, 22, 9);  // whatever the box held before
        tileset::CurrentTile = c.tile;
        es::DrawTileNumber();
        for (int k = 0; k < 3; ++k) {
            const char ch = c.shown[k];
            // The sum is cut to a byte, just as on the screen: '7' is 55, so 246 + 55 - 32 = 269
            // becomes 13. An empty place shows the box's background, 250.
            const std::uint8_t expected = ch == ' ' ? 250 : static_cast<std::uint8_t>(246 + ch - 32);
            EXPECT_EQ(At(230 + 8 * k, 14), expected) << int(c.tile) << " place " << k;
        }
        int background = 0;
        for (int x = 230; x <= 252; ++x)
            for (int y = 14; y <= 22; ++y) background += At(x, y) == 250;
        const auto digits = std::count_if(c.shown, c.shown + 3, [](char ch) { return ch != ' '; });
        // Each digit hides exactly one background pixel, so tile 7 leaves 206 of 207 and tile 19
        // leaves 205. This also proves that the old contents, colour 9, are gone.
        EXPECT_EQ(background, 23 * 9 - digits) << int(c.tile);
    }
}

TEST_F(EditorScreenTest, SetNameIsCentredInItsField) {
    SolidFont();
    struct Case {
        const char* name;
        int first, last;  // inked columns of row 2
    };
    // With solid glyphs n letters ink 8n - 1 columns, starting at 260 - 4n: eight letters run from
    // 228 to 290, one from 256 to 262. The empty name has no ink, marked by -1.
    const Case cases[] = {{"ABCDEFGH", 228, 290}, {"A", 256, 262}, {"Default", 232, 286}, {"", -1, -1}};
    for (const Case& c : cases) {
        // The field is wiped between cases, so that the ink found belongs to the current name and
        // not to a longer one before it.
        es::FillRect(225, 1, 294, 11, 253);
        tileset::SetName = c.name;
        es::DrawSetName();
        ExpectBevel(&At, 225, 1, 294, 11, true, c.name);
        int first = -1, last = -1;
        for (int x = 226; x <= 293; ++x) {
            // One row is enough to find the first and last inked column, since every pixel of a
            // solid glyph is set.
            if (At(x, 2) == 246) {
                if (first < 0) first = x;
                last = x;
            }
        }
        EXPECT_EQ(first, c.first) << c.name;
        EXPECT_EQ(last, c.last) << c.name;
        EXPECT_EQ(At(c.first < 0 ? 260 : c.first, 10), c.first < 0 ? 253 : 246) << c.name;  // rows 2..10
    }
}

TEST_F(EditorScreenTest, NeighboursKeepWhatTheyWereDrawnWith) {
    std::memset(video::VirtualScreen, 7, 64000);
    // Only 1 to 8 are places around the centre. The numbers on either side of that range, and the
    // largest byte, must draw nothing at all.
    es::DrawNeighbour(0);
    es::DrawNeighbour(9);
    es::DrawNeighbour(255);
    auto screen = Screen();
    EXPECT_EQ(std::count(screen.begin(), screen.begin() + 64000, 7), 64000);

    es::DrawNeighbour(1);
    tiles[4].fill(42);
    // The current tile changes between the two calls. Place 1 must still show tile 3 afterwards,
    // as nothing redraws it.
    tileset::CurrentTile = 4;
    es::DrawNeighbour(8);
    EXPECT_EQ(At(213 + 5, 103 + 6), Sample(5, 6));
    EXPECT_EQ(At(253 + 19, 143 + 19), 42);
    EXPECT_EQ(At(253, 143), 42);
    // The pixels left and right of the 20 columns stay as they were, so the copy is exactly one
    // tile wide.
    EXPECT_EQ(At(252, 143), 7);
    EXPECT_EQ(At(273, 143), 7);
}

TEST_F(EditorScreenTest, CellAndSwatchFillOnlyTheirInsides) {
    std::memset(video::VirtualScreen, 7, 64000);
    es::DrawCell(19, 19, 5);
    ExpectFill(&At, 191, 191, 198, 198, 5, "cell 19,19");
    auto screen = Screen();
    // An 8 by 8 inside is 64 pixels; counting over the whole screen shows that the cell's bevel
    // and its neighbours were left alone.
    EXPECT_EQ(std::count(screen.begin(), screen.begin() + 64000, 5), 64);
    tileset::DrawColour = 188;
    es::DrawColourSwatch();
    ExpectFill(&At, 297, 3, 316, 9, 188, "swatch");
    // One pixel beyond each side is checked, so the fill does not eat into the frame around the
    // swatch.
    EXPECT_EQ(At(296, 3), 7);
    EXPECT_EQ(At(317, 9), 7);
    EXPECT_EQ(At(297, 2), 7);
    EXPECT_EQ(At(297, 10), 7);
}

// --- Palette ---------------------------------------------------------------------------

TEST_F(EditorScreenTest, SetupPaletteWritesTheTileColoursAndNothingElse) {
    // The filler differs in all three components and matches none of the table's rows, so an entry
    // that was not written can be told from one that was.
    for (int e = 0; e < 256; ++e) video::SetPal(static_cast<std::uint8_t>(e), 1, 2, 3);
    es::SetupPalette();
    const struct {
        int entry;
        Rgb rgb;
    } table[] = {
        {1, {1, 50, 60}},    {30, {30, 50, 60}},  {31, {63, 45, 63}},  {32, {32, 50, 60}},  {63, {63, 50, 60}},
        {64, {17, 17, 17}},  {68, {33, 33, 33}},  {73, {53, 53, 53}},  {74, {0, 25, 0}},    {79, {5, 45, 5}},
        {83, {9, 61, 9}},    {84, {0, 0, 25}},    {88, {4, 4, 41}},    {93, {9, 9, 61}},    {94, {30, 15, 7}},
        {96, {36, 19, 9}},   {103, {57, 33, 16}}, {104, {30, 0, 0}},   {106, {36, 2, 2}},   {108, {42, 4, 4}},
        {109, {7, 7, 10}},   {110, {10, 10, 13}}, {111, {52, 52, 63}}, {112, {58, 58, 63}}, {113, {63, 63, 63}},
        {114, {15, 7, 2}},   {115, {21, 10, 4}},  {116, {27, 13, 6}},  {117, {30, 0, 30}},  {118, {35, 3, 36}},
        {119, {35, 35, 0}},  {121, {45, 47, 4}},  {123, {55, 59, 8}},  {124, {0, 35, 35}},  {125, {2, 40, 41}},
        {127, {6, 50, 53}},
    };
    for (const auto& t : table) EXPECT_EQ(Pal(t.entry), t.rgb) << t.entry;
    // The low entries follow a rule, red equal to the entry number with 50 and 60, except for 31,
    // which has its own row in the table.
    for (int e = 2; e <= 63; ++e)
        if (e != 31) {
            EXPECT_EQ(Pal(e), (Rgb{static_cast<std::uint8_t>(e), 50, 60})) << e;
        }
    // The ramps from 241 up are among the entries left alone, so DrawEditorScreen must set them by
    // other means than SetupPalette.
    for (int e : {0, 128, 179, 188, 240, 241, 246, 253, 255}) EXPECT_EQ(Pal(e), (Rgb{1, 2, 3})) << e;
}

TEST_F(EditorScreenTest, BackgroundGreyAndBlackChangeEntryZeroOnly) {
    es::DrawEditorScreen();
    const auto drawn = Screen();
    // The visible frame is copied, because the pointer would show later changes and the comparison
    // would then prove nothing.
    const std::vector<std::uint8_t> shown(pc::VideoMemory(), pc::VideoMemory() + 64000);
    es::SetBackgroundGrey();
    EXPECT_EQ(Pal(0), (Rgb{32, 32, 32}));
    EXPECT_EQ(Pal(1), (Rgb{1, 50, 60}));
    es::SetBackgroundBlack();
    EXPECT_EQ(Pal(0), (Rgb{0, 0, 0}));
    // The background changes through the palette alone: the pixels hold index 0 before and after,
    // and neither frame is redrawn.
    EXPECT_EQ(Screen(), drawn);
    EXPECT_TRUE(std::equal(shown.begin(), shown.end(), pc::VideoMemory()));
}

// --- Buttons ------------------------------------------------------------------------------

TEST(TrackButton, AnswersWhetherTheReleaseCameInside) {
    // The hit area is in mouse units, which run to about twice the drawn x: 486 to 550 against a
    // box from 244 to 276. The y values are not doubled.
    const mouse::Rect& hit = es::SaveButton.hit;  // (486, 173)-(550, 183)
    struct Case {
        const char* what;
        host::Script script;
        bool answer;
    };
    std::vector<Case> cases;
    cases.push_back({"released inside", host::Script().Click(500, 180, 5), true});
    // Leaving the button is enough for a false answer; no release comes in this script.
    cases.push_back({"dragged out, still held", host::Script().Mouse(500, 180, 1, 4).Mouse(600, 180, 1, 10), false});
    // The pointer stops one unit left of the hit area, the nearest point that is still outside.
    cases.push_back({"dragged out and let go", host::Script().Mouse(500, 180, 1, 2).Mouse(hit.x1 - 1, 180, 0, 10), false});
    // The lower right corner belongs to the button, and the right mouse button works like the left
    // one.
    cases.push_back({"right button, let go on the corner",
                     host::Script().Mouse(hit.x2, hit.y2, 2, 3).Mouse(hit.x2, hit.y2, 0, 5), true});
    for (Case& c : cases) {
        // Each case gets its own machine with its own script, and the fixture is torn down at the
        // end of the turn, before the next one sets the globals again. The script is moved out, so
        // the cases cannot be const.
        ScreenFixture f(std::move(c.script));
        std::memset(video::VirtualScreen, 7, 64000);
        // The blank buffer is shown first, so an outline found on the screen later can only come
        // from TrackButton.
        video::FlipScreen();
        mouse::MouseShow();
        EXPECT_EQ(es::TrackButton(es::SaveButton), c.answer) << c.what;
        // The pressed outline is on the screen; the VirtualScreen still has nothing.
        ExpectBevel(&ScreenFixture::Vga, 244, 174, 276, 184, false, c.what);
        EXPECT_EQ(ScreenFixture::At(244, 174), 7) << c.what;
        // The cursor must be visible again when the call returns, whatever the answer was.
        EXPECT_TRUE(mouse::MouseShown) << c.what;
    }
}

// --- Colour cycling ----------------------------------------------------------------------

struct CycleTest : ::testing::Test, ScreenFixture {
    // The script's 'q' is the key that ends the cycling; without a key, CycleColours would have
    // nothing to stop it.
    CycleTest() : ScreenFixture(host::Script::Open().Char('q')) {}
    void SetUp() override {
        es::DrawEditorScreen();
        // The ten entries get ten different colours, so the position of each can be read back. Red
        // starts at 1, which tells them all from black.
        for (int k = 0; k < 10; ++k) video::SetPal(static_cast<std::uint8_t>(179 + k), k + 1, 2 * k, 3 * k);
        video::SetPal(5, 9, 9, 9);  // a tile colour changed on the way
        mouse::MouseShow();
    }
    // How far entries 179..188 have moved up; -1 when they are not a rotation.
    static int Rotation() {
        // Red is the original position plus one. If entry 179 now has red 10, it came from
        // position 9, and the shift is (10 - 9) % 10 = 1.
        const int shift = (Pal(179)[0] == 0 ? -1 : (10 - (Pal(179)[0] - 1)) % 10);
        for (int k = 0; k < 10; ++k) {
            // All ten entries must agree with the shift taken from the first. This gives the
            // position that entry k came from: with a shift of 1, k = 0 came from 9 and k = 1 from
            // 0.
            const int from = (k - shift + 10) % 10;
            if (Pal(179 + k) != Rgb{static_cast<std::uint8_t>(from + 1), static_cast<std::uint8_t>(2 * from),
                                    static_cast<std::uint8_t>(3 * from)})
                return -1;
        }
        return shift;
    }
};

TEST_F(CycleTest, RotatesUntilAKeyAndSwallowsIt) {
    const std::uint64_t start = pc::Milliseconds();
    es::CycleColours();
    EXPECT_EQ(Rotation(), 1);  // the key test comes after the step
    EXPECT_EQ(Pal(179), (Rgb{10, 18, 27})) << "the last entry moves to the first";
    EXPECT_EQ(Pal(180), (Rgb{1, 0, 0}));
    // One step takes at least 150 milliseconds, and even a key that is already on its way does not
    // cut it short.
    EXPECT_GE(pc::Milliseconds() - start, 150u);
    EXPECT_EQ(Pal(5), (Rgb{5, 50, 60})) << "tile colours restored";
    EXPECT_TRUE(mouse::MouseShown);
    EXPECT_FALSE(console::KeyAvailable()) << "the key that ended it does nothing else";
}

TEST_F(CycleTest, AKeyTypedBeforeIsDiscardedAndDoesNotEndIt) {
    // The key word has the scan code in the high byte and the character in the low one, 0x78.
    pc::input::PushKey(0x2D78);  // 'x', waiting before the cycling starts
    es::CycleColours();
    EXPECT_EQ(Rotation(), 1);
    // Had 'x' ended the cycling, the script's 'q' would still be waiting.
    EXPECT_FALSE(console::KeyAvailable());
    EXPECT_FALSE(console::KeyAvailable());
}

TEST_F(CycleTest, WithTheEditorsPaletteNothingVisibleChanges) {
    // The cycled entries are black in the editor's own palette, as after DrawEditorScreen, so
    // moving them round changes nothing that can be seen.
    for (int k = 0; k < 10; ++k) video::SetPal(static_cast<std::uint8_t>(179 + k), 0, 0, 0);
    std::array<Rgb, 256> before;
    for (int e = 0; e < 256; ++e) before[e] = Pal(e);
    // Entry 5 is the one expected difference: SetUp spoilt it, and the cycling restores the tile
    // colours.
    before[5] = Rgb{5, 50, 60};
    es::CycleColours();
    for (int e = 0; e < 256; ++e) EXPECT_EQ(Pal(e), before[e]) << e;
}

}  // namespace
