// Painting with the mouse and the operations that change pixels by index.
#include <cstring>
#include <functional>
#include <vector>

#include "tests/support/tiles.h"
#include "tileops/paint.h"

namespace {

using testing_support::RandomTile;
using testing_support::Tile;
using testing_support::TileFixture;
using testing_support::Uniform;

std::vector<std::uint8_t> Frame(const std::uint8_t* frame) { return {frame, frame + 64000}; }

struct PaintTest : TileFixture {
    // The editor as it looks after a redraw: views and all eight neighbours
    // drawn from the current tile and on the display.
    void ShowEverything() {
        editorscreen::DrawTileViews();
        for (std::uint8_t p = 1; p <= 8; ++p) editorscreen::DrawNeighbour(p);
        mouse::RefreshScreen();
        pc::Sleep(50);  // let the display settle
    }
};

TEST_F(PaintTest, PaintingThePixelsOwnColourDrawsAndShowsNothing) {
    Current()[4 * 20 + 3] = 100;
    ShowEverything();
    const auto composed = Frame(Composed());
    const long presents = pc.record.presents;
    // A mark on the display that any copy of the frame would wipe out.
    video::VgaFrame[5] = 0x42;

    paint::PaintCell(3, 4);

    EXPECT_EQ(video::VgaFrame[5], 0x42);
    EXPECT_EQ(Frame(Composed()), composed);
    video::VgaFrame[5] = Composed()[5];
    pc::Sleep(50);
    EXPECT_EQ(pc.record.presents, presents);
}

TEST_F(PaintTest, PaintingANewColourUpdatesTheThreeViewsOnly) {
    Current()[4 * 20 + 3] = 5;
    ShowEverything();
    auto expected = Frame(Composed());
    for (int x = 31; x <= 38; ++x)
        for (int y = 41; y <= 48; ++y) expected[y * 320 + x] = 100;  // the cell's interior, not its bevel
    expected[(3 + 4) * 320 + 203 + 3] = 100;                         // 1:1 view
    expected[(123 + 4) * 320 + 233 + 3] = 100;                       // centre of the preview

    paint::PaintCell(3, 4);

    EXPECT_EQ(Current()[4 * 20 + 3], 100);
    EXPECT_EQ(Frame(Composed()), expected);  // the eight neighbour pictures untouched
    EXPECT_EQ(Frame(Shown()), expected);
    EXPECT_TRUE(mouse::MouseShown);
}

TEST_F(PaintTest, CellsOutsideTheTileAreIgnored) {
    Current() = RandomTile(3);
    const Tile before = Current();
    ShowEverything();
    const auto composed = Frame(Composed());
    for (auto [c, r] : {std::pair{20, 0}, {0, 20}, {255, 255}}) {
        paint::PaintCell(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(r));
    }
    EXPECT_EQ(Current(), before);
    EXPECT_EQ(Frame(Composed()), composed);
}

bool Checker(int c, int r) { return (c + r) % 2 == 0; }

struct IndexOp {
    const char* label;
    void (*run)();
    // The new value of a pixel that held v, with DrawColour 100.
    std::function<std::uint8_t(std::uint8_t v, bool checker)> result;
    bool showsItself;  // or leaves the display to the edit loop's refresh
};

const IndexOp IndexOps[] = {
    {"fill", paint::FillWithDrawColour, [](std::uint8_t, bool) { return std::uint8_t{100}; }, false},
    {"checker mix", paint::CheckerMix, [](std::uint8_t v, bool k) { return k ? std::uint8_t{100} : v; }, false},
    {"checker up", paint::CheckerUp, [](std::uint8_t v, bool k) { return std::uint8_t(k ? v + 1 : v); }, false},
    {"checker down", paint::CheckerDown, [](std::uint8_t v, bool k) { return std::uint8_t(k ? v - 1 : v); }, false},
    {"brighten", paint::BrightenTile, [](std::uint8_t v, bool) { return std::uint8_t(v ? v + 1 : 0); }, true},
    {"darken", paint::DarkenTile, [](std::uint8_t v, bool) { return std::uint8_t(v ? v - 1 : 0); }, true},
    {"blue ramp", paint::RemapBlueRamp,
     [](std::uint8_t v, bool) { return std::uint8_t(v >= 84 && v <= 93 ? v + 95 : v); }, true},
};

// Every operation on a tile of each of the 256 values: background pixels,
// wrap-round at both ends, the checker and the ramp's limits.
TEST_F(PaintTest, IndexOperationsOnEveryValue) {
    for (const auto& op : IndexOps) {
        SCOPED_TRACE(op.label);
        for (int v = 0; v < 256; ++v) {
            Current() = Uniform(static_cast<std::uint8_t>(v));
            op.run();
            for (int r = 0; r < 20; ++r) {
                for (int c = 0; c < 20; ++c) {
                    ASSERT_EQ(Current()[r * 20 + c], op.result(static_cast<std::uint8_t>(v), Checker(c, r)))
                        << "value " << v << " at (" << c << ", " << r << ")";
                }
            }
        }
    }
}

TEST_F(PaintTest, CheckerMixOnBackground) {
    paint::CheckerMix();
    for (auto [c, r] : {std::pair{0, 0}, {1, 1}, {2, 0}, {0, 2}, {19, 19}}) EXPECT_EQ(Current()[r * 20 + c], 100);
    for (auto [c, r] : {std::pair{1, 0}, {0, 1}, {19, 0}, {0, 19}}) EXPECT_EQ(Current()[r * 20 + c], 0);
}

TEST_F(PaintTest, SomeOperationsShowTheirResultAndSomeLeaveItToTheEditLoop) {
    for (const auto& op : IndexOps) {
        SCOPED_TRACE(op.label);
        Current() = RandomTile(4);
        ShowEverything();
        const auto shownBefore = Frame(Shown());
        op.run();
        EXPECT_TRUE(ViewsShow(Composed(), Current()));
        if (op.showsItself) {
            EXPECT_TRUE(ViewsShow(Shown(), Current()));
        } else {
            EXPECT_EQ(Frame(Shown()), shownBefore);
        }
    }
}

TEST_F(PaintTest, BrightenThenDarkenRestoresAllButTheBrightest) {
    Tile all{};
    for (int k = 0; k < 400; ++k) all[k] = static_cast<std::uint8_t>(k);
    Current() = all;
    paint::BrightenTile();
    paint::DarkenTile();
    for (int k = 0; k < 400; ++k) EXPECT_EQ(Current()[k], all[k] == 255 ? 0 : all[k]) << k;
}

TEST_F(PaintTest, BlueRampRemapsOnce) {
    Tile all{};
    for (int k = 0; k < 400; ++k) all[k] = static_cast<std::uint8_t>(k);
    Current() = all;
    paint::RemapBlueRamp();
    const Tile once = Current();
    paint::RemapBlueRamp();
    EXPECT_EQ(Current(), once);
    EXPECT_EQ(once[84], 179);
    EXPECT_EQ(once[93], 188);
    EXPECT_EQ(once[83], 83);
    EXPECT_EQ(once[94], 94);
}

}  // namespace
