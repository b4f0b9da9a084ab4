// Nearest colour and the two smoothing filters: the distance, the candidate
// order, the weights, the wrap-round, the preview's neighbours, the speaker
// and the keyboard.
#include <algorithm>
#include <vector>

#include "tests/support/tiles.h"
#include "tileops/nearest.h"
#include "tileops/smooth.h"

namespace {

using testing_support::PictureAt;
using testing_support::Pattern;
using testing_support::RandomTile;
using testing_support::Tile;
using testing_support::TileFixture;
using testing_support::Uniform;

struct SmoothTest : TileFixture {
    static void FillPalette(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        for (int e = 0; e < 256; ++e) video::SetPal(static_cast<std::uint8_t>(e), r, g, b);
    }

    // A palette in which the nearest colour names the averaged red: entries
    // 64 + q are (q, 0, 0) for q = 0..40, every other candidate is far away.
    // Index 201 is black and 202 full red for use in tiles.
    static void QuotientPalette() {
        FillPalette(63, 63, 63);
        for (int q = 0; q <= 40; ++q) video::SetPal(static_cast<std::uint8_t>(64 + q), static_cast<std::uint8_t>(q), 0, 0);
        video::SetPal(201, 0, 0, 0);
    }

    // The tile in the three views and in all eight neighbour pictures, on display.
    static void ShowAround(const Tile& centre, const Tile& around) {
        Current() = around;
        for (std::uint8_t p = 1; p <= 8; ++p) editorscreen::DrawNeighbour(p);
        Current() = centre;
        editorscreen::DrawTileViews();
        mouse::RefreshScreen();
    }

    static Tile Wrapped(const Tile& t) {
        Current() = t;
        smooth::SmoothWrap();
        return Current();
    }
    static Tile FromNeighbours(const Tile& centre, const Tile& around) {
        ShowAround(centre, around);
        smooth::SmoothNeighbours();
        return Current();
    }

    std::vector<std::uint16_t> Tones() {
        auto t = pc.record.tones;
        pc.record.tones.clear();
        return t;
    }
};

TEST_F(SmoothTest, DistanceCountsEvenSpreadLessThanOneComponent) {
    struct Case {
        int r, g, b;        // the triple
        int pr, pg, pb;     // the entry's colour
        int distance;
    };
    const Case cases[] = {
        {10, 20, 30, 0, 0, 0, 73}, {1, 0, 0, 0, 0, 0, 1},       {2, 0, 0, 0, 0, 0, 3},
        {3, 3, 3, 0, 0, 0, 9},     {9, 0, 0, 0, 0, 0, 15},      {0, 0, 0, 10, 20, 30, 73},
        {20, 20, 20, 10, 20, 30, 26}, {63, 0, 0, 0, 0, 0, 105}, {63, 0, 63, 0, 63, 0, 189},
        {17, 17, 17, 17, 17, 17, 0},
    };
    auto u8 = [](int v) { return static_cast<std::uint8_t>(v); };
    for (const auto& c : cases) {
        EXPECT_EQ(nearest::Distance(u8(c.r), u8(c.g), u8(c.b), u8(c.pr), u8(c.pg), u8(c.pb)), c.distance)
            << c.r << "," << c.g << "," << c.b << " to " << c.pr << "," << c.pg << "," << c.pb;
    }
}

TEST_F(SmoothTest, NearestColourKeepsTheEarliestOfEqualCandidates) {
    FillPalette(63, 63, 63);
    video::SetPal(0, 20, 30, 40);
    video::SetPal(64, 20, 30, 40);
    EXPECT_EQ(smooth::NearestColour(smooth::ReadPalette(), 20, 30, 40), 0) << "the background comes first";

    video::SetPal(0, 63, 63, 63);
    video::SetPal(90, 11, 10, 10);
    video::SetPal(100, 10, 11, 10);
    EXPECT_EQ(smooth::NearestColour(smooth::ReadPalette(), 10, 10, 10), 90) << "equal distances: the lower index";
    video::SetPal(150, 10, 10, 10);
    EXPECT_EQ(smooth::NearestColour(smooth::ReadPalette(), 10, 10, 10), 150) << "a nearer later candidate wins";
    video::SetPal(120, 10, 10, 10);
    EXPECT_EQ(smooth::NearestColour(smooth::ReadPalette(), 10, 10, 10), 120);
}

TEST_F(SmoothTest, NearestColourOffersOnlyTheBackgroundAndTheChooser) {
    FillPalette(63, 63, 63);
    for (int e : {1, 5, 63, 189, 200, 255}) video::SetPal(static_cast<std::uint8_t>(e), 30, 30, 30);
    EXPECT_EQ(smooth::NearestColour(smooth::ReadPalette(), 30, 30, 30), 0);
    video::SetPal(188, 30, 30, 30);
    EXPECT_EQ(smooth::NearestColour(smooth::ReadPalette(), 30, 30, 30), 188);
}

TEST_F(SmoothTest, EditorPaletteBlackIsTheBackgroundUntilItTurnsGrey) {
    EditorPalette();
    EXPECT_EQ(smooth::NearestColour(smooth::ReadPalette(), 0, 0, 0), 0);
    editorscreen::SetBackgroundGrey();
    EXPECT_EQ(smooth::NearestColour(smooth::ReadPalette(), 0, 0, 0), 128);
    EXPECT_EQ(smooth::NearestColour(smooth::ReadPalette(), 32, 32, 32), 0);
    editorscreen::SetBackgroundBlack();
    EXPECT_EQ(smooth::NearestColour(smooth::ReadPalette(), 0, 0, 0), 0);
}

// The centre counts eight times, each neighbour once, the sum is divided by
// 16 and the remainder dropped. Seen at pixel (5, 5) of both filters.
TEST_F(SmoothTest, WeightsAndRounding) {
    struct Case {
        const char* label;
        int centreRed;
        int neighbours;  // how many of the eight are red
        int neighbourRed;
        int quotient;
    };
    const Case cases[] = {
        {"centre 32", 32, 0, 0, 16},  {"centre 33", 33, 0, 0, 16},  {"centre 31", 31, 0, 0, 15},
        {"centre 63", 63, 0, 0, 31},  {"one of 63", 0, 1, 63, 3},    {"one of 15", 0, 1, 15, 0},
        {"eight of 40", 0, 8, 40, 20}, {"all of 40", 40, 8, 40, 40}, {"three of 31", 31, 3, 31, 21},
    };
    // The eight neighbours of (5, 5), in no particular order.
    const int around[8][2] = {{4, 4}, {5, 4}, {6, 4}, {4, 5}, {6, 5}, {4, 6}, {5, 6}, {6, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QuotientPalette();
        video::SetPal(210, static_cast<std::uint8_t>(c.centreRed), 0, 0);
        video::SetPal(211, static_cast<std::uint8_t>(c.neighbourRed), 0, 0);
        Tile t = Uniform(201);
        t[5 * 20 + 5] = 210;
        for (int i = 0; i < c.neighbours; ++i) t[around[i][1] * 20 + around[i][0]] = 211;

        EXPECT_EQ(Wrapped(t)[5 * 20 + 5], 64 + c.quotient) << "wrapped";
        EXPECT_EQ(FromNeighbours(t, t)[5 * 20 + 5], 64 + c.quotient) << "from the display";
    }
}

TEST_F(SmoothTest, WrappedNeighbourhoodOfTheCorner) {
    QuotientPalette();
    video::SetPal(202, 63, 0, 0);
    const std::vector<std::pair<int, int>> expected = {{19, 19}, {0, 19}, {19, 0}, {1, 19},
                                                       {19, 1},  {1, 0},  {0, 1},  {1, 1}};
    std::vector<std::pair<int, int>> found;
    for (int r = 0; r < 20; ++r) {
        for (int c = 0; c < 20; ++c) {
            if (c == 0 && r == 0) continue;
            Tile t = Uniform(201);
            t[r * 20 + c] = 202;
            const std::uint8_t corner = Wrapped(t)[0];
            if (corner != 64) {
                EXPECT_EQ(corner, 64 + 3);
                found.emplace_back(c, r);
            }
        }
    }
    std::sort(found.begin(), found.end());
    auto want = expected;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(found, want);
}

TEST_F(SmoothTest, UniformChooserColoursStayAsTheyAre) {
    EditorPalette();
    int kept = 0;
    for (int k = 64; k <= 188; ++k) {
        // Only a colour that no earlier candidate also has can come back.
        const editorpalette::Palette dac = smooth::ReadPalette();
        bool earlier = dac[0] == dac[k];
        for (int e = 64; e < k; ++e) earlier = earlier || dac[e] == dac[k];
        if (earlier) continue;
        ++kept;
        const Tile t = Uniform(static_cast<std::uint8_t>(k));
        EXPECT_EQ(Wrapped(t), t) << "colour " << k;
    }
    EXPECT_EQ(kept, 64);  // 64..127; the black entries 128..188 fall to the background
}

TEST_F(SmoothTest, ResultsAreAlwaysBackgroundOrChooserColours) {
    EditorPalette();
    const auto candidates = [](const Tile& t) {
        return std::all_of(t.begin(), t.end(), [](std::uint8_t p) { return p == 0 || (p >= 64 && p <= 188); });
    };
    const Tile any = RandomTile(21);
    EXPECT_TRUE(candidates(Wrapped(any)));
    EXPECT_TRUE(candidates(FromNeighbours(any, RandomTile(22))));
    // A uniform tile of a colour outside the chooser changes too.
    EXPECT_TRUE(candidates(Wrapped(Uniform(31))));
}

TEST_F(SmoothTest, NeighboursShowingTheTileGiveTheWrappedResult) {
    EditorPalette();
    const Tile t = Pattern(31);
    const Tile wrapped = Wrapped(t);
    ASSERT_NE(wrapped, t);
    EXPECT_EQ(FromNeighbours(t, t), wrapped);
}

TEST_F(SmoothTest, OtherNeighboursChangeOnlyTheBorder) {
    EditorPalette();
    const Tile t = Pattern(32);
    const Tile wrapped = Wrapped(t);
    const Tile blended = FromNeighbours(t, Pattern(33));
    int borderDifferences = 0;
    for (int r = 0; r < 20; ++r) {
        for (int c = 0; c < 20; ++c) {
            const bool border = c == 0 || r == 0 || c == 19 || r == 19;
            if (!border) {
                EXPECT_EQ(blended[r * 20 + c], wrapped[r * 20 + c]) << "(" << c << ", " << r << ")";
            } else if (blended[r * 20 + c] != wrapped[r * 20 + c]) {
                ++borderDifferences;
            }
        }
    }
    EXPECT_GT(borderDifferences, 0);
}

// The pixels come from the display alone: neither the tile in memory nor
// the off-screen frame counts, and the pictures around stay as they were.
TEST_F(SmoothTest, NeighboursReadThePictureOnTheDisplay) {
    EditorPalette();
    const Tile t = Pattern(41);
    const Tile around = Pattern(42);
    const Tile expected = FromNeighbours(t, around);

    ShowAround(t, around);
    Current() = Uniform(113);
    testing_support::PaintPictureAt(video::VirtualScreen, 233, 123, Uniform(113));
    testing_support::PaintPictureAt(video::VirtualScreen, 213, 103, Uniform(113));
    smooth::SmoothNeighbours();
    EXPECT_EQ(Current(), expected);
    EXPECT_TRUE(ViewsShow(Shown(), expected));
    EXPECT_TRUE(mouse::MouseShown);
    for (std::uint8_t p = 2; p <= 8; ++p) {
        const auto o = editorscreen::NeighbourOrigin[p];
        EXPECT_EQ(PictureAt(Shown(), o.x, o.y), around) << "picture " << int(p);
        EXPECT_EQ(PictureAt(Composed(), o.x, o.y), around) << "picture " << int(p);
    }
}

TEST_F(SmoothTest, WrappedShowsItsResult) {
    EditorPalette();
    const Tile result = Wrapped(Pattern(51));
    EXPECT_TRUE(ViewsShow(Shown(), result));
}

TEST_F(SmoothTest, KeysSurviveTheWrapButNotTheNeighbours) {
    EditorPalette();
    TypeAhead();
    smooth::SmoothWrap();
    EXPECT_EQ(KeysWaiting(), 4);

    ShowAround(Current(), Current());
    TypeAhead();
    smooth::SmoothNeighbours();
    EXPECT_EQ(KeysWaiting(), 0);
}

// One request per pixel, column by column; the speaker ignores 18 Hz and
// less, so it is silent until (1, 19) and is switched off at the end.
TEST_F(SmoothTest, ToneRisesWithThePixelAndEndsInSilence) {
    EditorPalette();
    std::vector<std::uint16_t> expected;
    for (int c = 0; c < 20; ++c)
        for (int r = 0; r < 20; ++r)
            if (c * r > 18) expected.push_back(static_cast<std::uint16_t>(c * r));
    expected.push_back(0);
    ASSERT_EQ(expected.front(), 19);

    Tones();
    smooth::SmoothWrap();
    EXPECT_EQ(Tones(), expected);

    ShowAround(Current(), Current());
    Tones();
    smooth::SmoothNeighbours();
    EXPECT_EQ(Tones(), expected);
}

}  // namespace

namespace {

// The pixel change itself needs no PC: a tile, the colours, a picture around.
TEST(SmoothPure, TheCommandsResultIsTheTilesAndThePalettesAlone) {
    const editorpalette::Palette& palette = editorpalette::EditorPalette;
    for (unsigned seed : {61u, 62u, 63u}) {
        const Tile t = Pattern(seed);
        const Tile wrapped = smooth::SmoothedWrap(t, palette);
        // The same tile all round: the picture is the wrapped tile.
        smooth::Around around;
        for (int y = -1; y <= 20; ++y)
            for (int x = -1; x <= 20; ++x)
                around[(y + 1) * smooth::AroundSide + x + 1] = t[((y + 20) % 20) * 20 + (x + 20) % 20];
        EXPECT_EQ(smooth::SmoothedAmong(around, palette), wrapped) << seed;
        EXPECT_NE(wrapped, t) << seed;
    }
    // A grey background is nearer to a grey than the chooser's.
    editorpalette::Palette grey = palette;
    grey[0] = {32, 32, 32};
    EXPECT_EQ(smooth::SmoothedWrap(Uniform(0), palette), Uniform(0));
    EXPECT_EQ(smooth::SmoothedWrap(Uniform(0), grey), Uniform(0));
    EXPECT_EQ(smooth::NearestColour(grey, 0, 0, 0), 128);
}

TEST_F(SmoothTest, TheCommandIsThePureSmoothingInTheDacsColours) {
    EditorPalette();
    editorscreen::SetBackgroundGrey();
    const Tile t = Pattern(64);
    EXPECT_EQ(Wrapped(t), smooth::SmoothedWrap(t, smooth::ReadPalette()));
    editorpalette::Palette dac{};
    for (int e = editorpalette::TileColoursFirst; e <= editorpalette::TileColoursLast; ++e)
        dac[e] = editorpalette::EditorPalette[e];
    dac[0] = {32, 32, 32};
    EXPECT_EQ(smooth::ReadPalette(), dac);
}

}  // namespace
