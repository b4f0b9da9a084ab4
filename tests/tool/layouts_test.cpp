// The layouts of sets and .btm pictures as images, whatever file they go
// to: the 6-bit and 8-bit colours, the editor's palette and colour rule, the
// sheet's cells and the previews.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "screen/editorpalette.h"
#include "screen/font.h"
#include "tests/support/tiles.h"
#include "tileops/smooth.h"
#include "tool/layouts.h"

namespace {

using image::Colour;
using image::Image;
using layouts::SetBytes;

// --- Colours -----------------------------------------------------------------

TEST(LayoutColours, SixBitsWidenRoundedAndEveryCommonWideningNarrowsBack) {
    // For 32 the three widenings are 130 by rounding, 128 by 4v and 130 by bit replication, and a
    // quarter of each, rounded down, is 32 again. Rounding adds at most 3 to 4v, so it never
    // reaches the next level.
    for (int v = 0; v <= 63; ++v) {
        const auto six = static_cast<std::uint8_t>(v);
        EXPECT_EQ(layouts::To8(six), std::lround(v * 255.0 / 63)) << v;
        // What this program writes, what DOS tools wrote (4v) and bit replication.
        for (const int wide : {int{layouts::To8(six)}, 4 * v, (v << 2) | (v >> 4)})
            EXPECT_EQ(layouts::To6(static_cast<std::uint8_t>(wide)), v) << v << " as " << wide;
    }
    // Narrowing is defined for every byte, not just the widened ones: four neighbours share a
    // level, as 252 to 255 all give 63.
    for (int v = 0; v <= 255; ++v) EXPECT_EQ(layouts::To6(static_cast<std::uint8_t>(v)), v / 4) << v;
    // Neither a quarter of the brightness nor white lost: 63 is 255.
    EXPECT_EQ(layouts::To8(63), 255);
    // 32 * 255 / 63 is 129.52, so this value tells rounding (130) from truncation (129) and from
    // 4v (128).
    EXPECT_EQ(layouts::To8(32), 130);
}

// --- The editor's palette and colour rule ------------------------------------

struct EditorColours : testing_support::TileFixture {
    // FontData points into this copy while a test runs, so it has to live as long as the fixture.
    std::array<std::uint8_t, font::FontBytes> glyphs{};
    void SetUp() override {
        TileFixture::SetUp();
        std::copy(font::BuiltInFont.begin(), font::BuiltInFont.end(), glyphs.begin());
        font::FontData = glyphs.data();
    }
    void TearDown() override {
        // Cleared before the fixture and its glyphs are destroyed, otherwise FontData would dangle
        // into the next test.
        font::FontData = nullptr;
        TileFixture::TearDown();
    }
};

TEST_F(EditorColours, TheTableIsWhatTheEditorScreenPutsInTheDac) {
    // Every entry starts at 9, 9, 9, so one that the drawing leaves alone shows up as a difference
    // instead of passing on an earlier value.
    for (int e = 0; e < 256; ++e) video::SetPal(static_cast<std::uint8_t>(e), 9, 9, 9);
    editorscreen::DrawEditorScreen();
    for (int e = 0; e < 256; ++e) {
        editorpalette::Rgb dac;
        video::GetPal(static_cast<std::uint8_t>(e), dac.red, dac.green, dac.blue);
        EXPECT_EQ(dac, editorpalette::EditorPalette[e]) << e;
    }
}

TEST_F(EditorColours, NearestIsTheSmoothingsChoiceFromTheDac) {
    // ReadPalette() takes its colours from the DAC, so the screen must be drawn before the two
    // choices can be compared.
    editorscreen::DrawEditorScreen();
    // A fixed seed repeats the same colours on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> value(0, 255);
    for (int i = 0; i < 3000; ++i) {
        const auto r = static_cast<std::uint8_t>(value(random)), g = static_cast<std::uint8_t>(value(random)),
                   b = static_cast<std::uint8_t>(value(random));
        // The smoothing works in 6 bits, so the 8-bit colour is narrowed for it first: a red of
        // 200 is looked up as 50. The first mismatch ends the test.
        ASSERT_EQ(layouts::NearestEditorColour(r, g, b),
                  smooth::NearestColour(smooth::ReadPalette(), layouts::To6(r), layouts::To6(g), layouts::To6(b)))
            << int(r) << " " << int(g) << " " << int(b);
    }
}

TEST(LayoutNearest, TheChoosersColoursMapToThemselvesAndItsBlackOnesToTheBackground) {
    for (int index = 0; index < 256; ++index) {
        const auto& c = editorpalette::EditorPalette[index];
        const std::uint8_t got = layouts::NearestEditorColour(layouts::To8(c.red), layouts::To8(c.green), layouts::To8(c.blue));
        // Widening and narrowing lose nothing, so each colour is looked up at its exact value.
        // Indices 64 to 127 must win over any equal or nearer entry, and 128 to 188 must give way
        // to 0. The other indices are not checked.
        if (index == 0 || (index >= 64 && index <= 127)) {
            EXPECT_EQ(got, index);
        } else if (index >= 128 && index <= 188) {
            EXPECT_EQ(got, 0) << index;
        }
    }
}

TEST(LayoutSheet, TileTLiesAtColumnTModNAndRowTDivN) {
    SetBytes set{};
    // Tiles differ by 10 and the pixels within one by at most 6, so a value names its tile. The
    // largest is 196, which still fits a byte.
    for (int t = 0; t < tileset::TileCount; ++t)
        for (int p = 0; p < tileset::TileBytes; ++p) set[t * 400 + p] = static_cast<std::uint8_t>(t * 10 + p % 7);
    // With 3 or 7 columns the 20 tiles need 21 cells, which leaves one for the background check
    // below; 1, 5 and 20 columns come out even.
    for (int columns : {1, 3, 5, 7, 20}) {
        const Image sheet = layouts::SheetFromSet(set, columns, false);
        for (int t = 0; t < tileset::TileCount; ++t)
            for (int r : {0, 19})
                for (int c : {0, 13}) {
                    const std::size_t x = 20 * (t % columns) + c, y = 20 * (t / columns) + r;
                    // With 3 columns, tile 8 is in column 2 of row 2. Its pixel at c = 13, r = 19
                    // is at x = 53, y = 59 and holds 81.
                    EXPECT_EQ(sheet.pixels[y * sheet.width + x], set[t * 400 + r * 20 + c]) << columns << " " << t;
                }
        // The cells after the last tile are the background.
        for (int cell = tileset::TileCount; cell < columns * layouts::SheetRows(columns); ++cell)
            EXPECT_EQ(sheet.pixels[(20 * (cell / columns)) * sheet.width + 20 * (cell % columns) + 5], 0);
    }
}


// --- Previews -------------------------------------------------------------

// Each source pixel a different index, so that the pixel a preview took is
// known from its value.
Image Numbered(std::uint32_t width, std::uint32_t height) {
    Image image;
    image.width = width;
    image.height = height;
    image.palette.assign(256, Colour{});
    // One text, so that the test can tell whether a preview carries the texts along.
    image.texts = {{"btm spare byte", "7"}};
    // The cast keeps i modulo 256: at width 320, one row down adds 64 to the value.
    for (std::uint32_t i = 0; i < width * height; ++i) image.pixels.push_back(static_cast<std::uint8_t>(i));
    return image;
}

TEST(LayoutPreview, FitsTheSideByWholeMultiplesUpAndNearestDown) {
    struct Case {
        std::uint32_t width, height;
        int side;
        std::uint32_t fittedWidth, fittedHeight;
    };
    // Enlarging takes the largest whole factor that fits: 1024 / 320 gives 3, so 960 x 600.
    // Shrinking brings the longer side to the limit and rounds the other, 80 * 64 / 100 = 51.2 to
    // 51, but never below 1: 20 * 8 / 400 is 0.4 and still gives one row.
    const Case cases[] = {
        {320, 200, 320, 320, 200},   // fits as it is
        {320, 200, 639, 320, 200},   // not yet twice
        {320, 200, 640, 640, 400},   {320, 200, 1024, 960, 600},
        {100, 80, 256, 200, 160},    // a 5-column sheet
        {20, 400, 256, 13, 256},     // a 1-column sheet is taller than wide
        {320, 200, 128, 128, 80},    {320, 200, 100, 100, 63},  // 62.5 rounds up
        {100, 80, 64, 64, 51},       {400, 20, 8, 8, 1},        {20, 400, 1, 1, 1},
    };
    for (const Case& c : cases) {
        const Image image = Numbered(c.width, c.height);
        const Image fitted = layouts::Fitted(image, c.side);
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) + " in " +
                                 std::to_string(c.side);
        // The sizes are asserted, not just expected, because the loops below index the pixels by
        // them.
        ASSERT_EQ(fitted.width, c.fittedWidth) << what;
        ASSERT_EQ(fitted.height, c.fittedHeight) << what;
        ASSERT_EQ(fitted.pixels.size(), std::size_t{fitted.width} * fitted.height) << what;
        EXPECT_EQ(fitted.palette, image.palette) << what;
        ASSERT_EQ(fitted.texts.size(), 1u) << what;
        // Every preview pixel shows the source pixel under its centre.
        for (std::uint32_t y = 0; y < fitted.height; ++y)
            for (std::uint32_t x = 0; x < fitted.width; ++x) {
                // Shrinking 320 to 100, x = 0 takes column 1 (1.6) and x = 99 column 318 (318.4).
                // Enlarging to 640, x = 0 and 1 both take column 0. The centre always lies inside
                // the source, so the index stays in range.
                const auto sx = static_cast<std::uint32_t>((x + 0.5) * c.width / fitted.width);
                const auto sy = static_cast<std::uint32_t>((y + 0.5) * c.height / fitted.height);
                ASSERT_EQ(fitted.pixels[y * fitted.width + x], image.pixels[sy * c.width + sx])
                    << what << " at " << x << "," << y;
            }
    }
}

}  // namespace
