// The check of a set: seam scores on tiles whose seams are known, the eight
// arrangements against the editor's own index rules, and twins.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "tilecheck/check.h"
#include "tilecheck/report.h"

namespace {

using tilecheck::Side;
using tilecheck::Tile;
using tilecheck::Tiles;
const tilecheck::Palette& Editor = editorpalette::EditorPalette;

// The editor's grey ramp: ten shades of (4k + 17) in every component, so
// that neighbouring shades are 12 apart and the ends 108.
constexpr std::uint8_t Grey(int k) { return static_cast<std::uint8_t>(64 + k); }

template <typename Pixel>
Tile Made(Pixel pixel) {
    Tile t{};
    for (int r = 0; r < 20; ++r)
        for (int c = 0; c < 20; ++c) t[r * 20 + c] = static_cast<std::uint8_t>(pixel(c, r));
    return t;
}

Tile Noise(unsigned seed, int low, int high) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(low, high);
    return Made([&](int, int) { return value(random); });
}

TEST(SeamScore, KnownTiles) {
    // Two shades a column pair from light to dark: the wrap meets the
    // lightest against the darkest. across 108, inside one step of 12:
    // (108 - 12) / (12 + 4) = 6.
    const Tile ramp = Made([](int c, int) { return Grey(c / 2); });
    // Stripes of 10 columns: the wrap is the same edge as the one inside.
    const Tile stripes = Made([](int c, int) { return Grey(c < 10 ? 0 : 9); });
    // Checks of 5 pixels: an edge at every fifth column and row, the wrap one of them.
    const Tile checks = Made([](int c, int r) { return Grey((c / 5 + r / 5) % 2 ? 9 : 2); });
    const Tile flat = Made([](int, int) { return Grey(4); });
    // Entries 1..5 differ in red by one DAC step each (a distance of 1),
    // four columns each: the wrap's step of 4 (a distance of 6) is faint,
    // and the floor keeps it at (6 - 1) / (1 + 4).
    const Tile faint = Made([](int c, int) { return 1 + c / 4; });
    struct Case {
        const char* label;
        const Tile& tile;
        int right, below;
    } cases[] = {
        {"ramp", ramp, 600, 0},   {"stripes", stripes, 0, 0}, {"checks", checks, 0, 0},
        {"flat", flat, 0, 0},     {"faint ramp", faint, 100, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tilecheck::SeamScore(c.tile, c.tile, Side::Right, Editor), c.right) << c.label;
        EXPECT_EQ(tilecheck::SeamScore(c.tile, c.tile, Side::Below, Editor), c.below) << c.label;
    }
}

TEST(SeamScore, BusyNoiseThatWrapsIsNotReported) {
    // Pixels of every shade at random: the wrap differs as much as the
    // columns inside do.
    for (unsigned seed = 1; seed <= 50; ++seed) {
        const Tile noise = Noise(seed, Grey(0), Grey(9));
        for (Side side : tilecheck::Sides)
            EXPECT_LT(tilecheck::SeamScore(noise, noise, side, Editor), tilecheck::Shows) << seed;
    }
}

TEST(SeamScore, APairThatFitsOneWayOnly) {
    // B's left column is A's colour, its top row another one.
    const Tile a = Made([](int, int) { return Grey(0); });
    const Tile b = Made([](int c, int) { return Grey(c == 0 ? 0 : 9); });
    EXPECT_EQ(tilecheck::SeamScore(a, b, Side::Right, Editor), 0);
    // across (19 x 108 + 0) / 20, inside the flat A's 0: 102.6 / 4.
    EXPECT_EQ(tilecheck::SeamScore(a, b, Side::Below, Editor), 2565);
    // B on the left: its last column against A's first.
    EXPECT_EQ(tilecheck::SeamScore(b, a, Side::Right, Editor), 2700);
}

TEST(SeamScore, ThroughThePaletteGiven) {
    const Tile ramp = Made([](int c, int) { return Grey(c / 2); });
    tilecheck::Palette same = Editor;
    for (int k = 0; k < 10; ++k) same[Grey(k)] = same[Grey(0)];
    EXPECT_EQ(tilecheck::SeamScore(ramp, ramp, Side::Right, same), 0);
}

// Where each arrangement takes its pixel (c, r) from, by the editor's rules
// new[r][c] = old[19 - c][r] (rotate), old[r][19 - c] (mirror), old[19 - r][c]
// (flip), applied in order.
struct From {
    int c, r;
};
From Rotate(From p) { return {p.r, 19 - p.c}; }
From Mirror(From p) { return {19 - p.c, p.r}; }
From Flip(From p) { return {p.c, 19 - p.r}; }

TEST(Arrangements, AreTheEditorsCommandsInOrder) {
    struct Expected {
        const char* name;
        From (*from)(From);
    } expected[] = {
        {"same", [](From p) { return p; }},
        {"rotate", [](From p) { return Rotate(p); }},
        {"rotate,rotate", [](From p) { return Rotate(Rotate(p)); }},
        {"rotate,rotate,rotate", [](From p) { return Rotate(Rotate(Rotate(p))); }},
        {"mirror", [](From p) { return Mirror(p); }},
        {"flip", [](From p) { return Flip(p); }},
        // The last command's rule is applied first to find the source.
        {"rotate,mirror", [](From p) { return Rotate(Mirror(p)); }},
        {"rotate,flip", [](From p) { return Rotate(Flip(p)); }},
    };
    const Tile old = Noise(7, 0, 255);
    const auto& table = tilecheck::Arrangements();
    ASSERT_EQ(table.size(), std::size(expected));
    std::set<Tile> distinct;
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_STREQ(table[i].name, expected[i].name);
        const Tile got = tilecheck::Arranged(old, table[i]);
        distinct.insert(got);
        for (int r = 0; r < 20; ++r)
            for (int c = 0; c < 20; ++c) {
                const From f = expected[i].from({c, r});
                ASSERT_EQ(got[r * 20 + c], old[f.r * 20 + f.c]) << table[i].name << " at " << c << "," << r;
            }
    }
    EXPECT_EQ(distinct.size(), 8u);
}

TEST(Twins, EachArrangementANearTwinAndEmptyTiles) {
    const auto& table = tilecheck::Arrangements();
    const Tile base = Noise(11, 1, 255);
    for (std::size_t i = 0; i < table.size(); ++i) {
        Tiles tiles{};  // all empty but two
        tiles[3] = base;
        tiles[8] = tilecheck::Arranged(base, table[i]);
        tiles[12] = tiles[8];
        tiles[12][57] ^= 1;  // one pixel off: no twin
        const auto findings = tilecheck::Check(tiles, Editor);
        ASSERT_EQ(findings.twins.size(), 1u) << table[i].name;
        EXPECT_EQ(findings.twins[0].a, 3);
        EXPECT_EQ(findings.twins[0].b, 8);
        EXPECT_EQ(findings.twins[0].arrangement, static_cast<int>(i));
        EXPECT_FALSE(findings.empty[3] || findings.empty[8] || findings.empty[12]);
        EXPECT_TRUE(findings.empty[0] && findings.empty[19]);
    }
}

TEST(Twins, ASymmetricTileTakesTheShortestCommands) {
    // Both diagonals drawn: every arrangement gives the tile back, and its
    // copy is listed as "same".
    Tiles tiles{};
    tiles[0] = Made([](int c, int r) { return 1 + (c == r || c == 19 - r); });
    tiles[1] = tiles[0];
    const auto findings = tilecheck::Check(tiles, Editor);
    ASSERT_EQ(findings.twins.size(), 1u);
    EXPECT_STREQ(tilecheck::Arrangements()[findings.twins[0].arrangement].name, "same");
}

TEST(Scores, TextAndParsing) {
    EXPECT_EQ(tilecheck::ScoreText(0), "0.00");
    EXPECT_EQ(tilecheck::ScoreText(5), "0.05");
    EXPECT_EQ(tilecheck::ScoreText(2565), "25.65");
}

// Thresholds of any length are compared with the unrounded score: a score
// just above 2.665 is above it, though both show as 2.67 or 2.66.
TEST(Scores, ThresholdsAgainstExactScores) {
    struct Case {
        const char* text;
        bool ok;
        const char* shown;
    } parsed[] = {{"1", true, "1.00"},        {"0.5", true, "0.50"},   {"2.665", true, "2.665"},
                  {"11.000", true, "11.00"},  {"007.250", true, "7.25"}, {"0", true, "0.00"},
                  {".5", false, ""},          {"1.", false, ""},       {"-1", false, ""},
                  {"1e2", false, ""},         {"", false, ""},         {"1,5", false, ""},
                  {"0.1234567890123456789012", true, "0.1234567890123456789012"}};
    for (const Case& c : parsed) {
        tilecheck::Threshold t;
        EXPECT_EQ(tilecheck::ParseThreshold(c.text, t), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(t.Text(), c.shown) << c.text;
        }
    }
    struct Compared {
        int num, den;
        const char* threshold;
        bool above;
    } compared[] = {
        {2665, 1000, "2.665", false}, {2666, 1000, "2.665", true},   {2665, 1000, "2.6649999", true},
        {533, 200, "2.665", false},   {1, 3, "0.333333333333", true}, {1, 3, "0.34", false},
        {0, 80, "0", false},          {1, 80, "0", true},            {11, 1, "11.000", false},
        {111, 10, "11", true},        {100, 100, "1", false},        {101, 100, "1.00", true},
        {5, 1, "10", false},          {25, 1, "3", true},
    };
    for (const Compared& c : compared) {
        tilecheck::Threshold t;
        ASSERT_TRUE(tilecheck::ParseThreshold(c.threshold, t));
        EXPECT_EQ(tilecheck::Above({c.num, c.den}, t), c.above) << c.num << "/" << c.den << " vs " << c.threshold;
    }
}

// Each case is the values of --fail-on given in turn: the gates add up,
// and of two thresholds the lower holds.
TEST(FailOn, Conditions) {
    struct Case {
        std::vector<const char*> texts;
        bool ok, seams;
        const char* above;
        bool twins;
    } cases[] = {
        {{"seams=0.5"}, true, true, "0.50", false},          {{"twins"}, true, false, "0.00", true},
        {{"seams=2,twins"}, true, true, "2.00", true},       {{"twins,seams=0"}, true, true, "0.00", true},
        {{"seams=2.665"}, true, true, "2.665", false},       {{"seams=11.000"}, true, true, "11.00", false},
        {{"seams=0", "twins"}, true, true, "0.00", true},    {{"twins", "seams=3"}, true, true, "3.00", true},
        {{"seams=3", "seams=2.5"}, true, true, "2.50", false}, {{"seams=2.5", "seams=3"}, true, true, "2.50", false},
        {{"twins", "twins"}, true, false, "0.00", true},
        {{"seams"}, false, false, "", false},                {{"twins,twins"}, false, false, "", false},
        {{"seams=1,"}, false, false, "", false},             {{"edges=1"}, false, false, "", false},
        {{"twins", "seams=x"}, false, false, "", false},
    };
    for (const Case& c : cases) {
        report::FailOn f;
        bool ok = true;
        for (const char* text : c.texts) ok = ok && report::ParseFailOn(text, f);
        EXPECT_EQ(ok, c.ok) << c.texts.back();
        if (!c.ok) continue;
        EXPECT_EQ(f.seams, c.seams) << c.texts.back();
        if (c.seams) {
            EXPECT_EQ(f.above.Text(), c.above) << c.texts.back();
        }
        EXPECT_EQ(f.twins, c.twins) << c.texts.back();
    }
}

}  // namespace
