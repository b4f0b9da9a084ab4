// Transfers from the eight pictures around the preview's centre.
#include <cstring>
#include <vector>

#include "tests/support/tiles.h"
#include "tileops/neighbour.h"

namespace {

using testing_support::PaintPictureAt;
using testing_support::Tile;
using testing_support::TileFixture;
using testing_support::Uniform;

constexpr std::uint8_t TileValue = 255;  // no picture holds it

// Picture p: its own values, with a sprinkling of background (0) pixels.
Tile Picture(int p) {
    Tile t{};
    for (int r = 0; r < 20; ++r)
        for (int c = 0; c < 20; ++c)
            t[r * 20 + c] = (c * 3 + r * 5 + p) % 7 == 0 ? 0 : static_cast<std::uint8_t>(1 + (c + r * 20 + 37 * p) % 250);
    return t;
}

std::vector<std::uint8_t> Frame(const std::uint8_t* frame) { return {frame, frame + 64000}; }

struct NeighbourTest : TileFixture {
    void SetUp() override {
        TileFixture::SetUp();
        // Pictures in the off-screen frame only: the display stays black, so
        // a transfer that read the display would bring in zeros.
        for (int p = 1; p <= 8; ++p) {
            const auto o = editorscreen::NeighbourOrigin[p];
            PaintPictureAt(video::VirtualScreen, o.x, o.y, Picture(p));
        }
        PaintPictureAt(video::VirtualScreen, 233, 123, Uniform(TileValue));
    }
};

struct Sides {
    bool top, bottom, left, right;
    int pixels;
};

const Sides SidesOf[9] = {
    {},
    {true, false, true, false, 144},   // 1 top-left
    {true, false, false, false, 80},   // 2 top
    {true, false, false, true, 144},   // 3 top-right
    {false, false, true, false, 80},   // 4 left
    {false, false, false, true, 80},   // 5 right
    {false, true, true, false, 144},   // 6 bottom-left
    {false, true, false, false, 80},   // 7 bottom
    {false, true, false, true, 144},   // 8 bottom-right
};

bool InStrip(const Sides& s, int c, int r) {
    return (s.top && r < 4) || (s.bottom && r >= 16) || (s.left && c < 4) || (s.right && c >= 16);
}

enum class Kind { Get, Trans, Edge };

struct Transfer {
    const char* label;
    Kind kind;
    void (*run)(std::uint8_t);
};

const Transfer Transfers[] = {
    {"get", Kind::Get, neighbour::GetNeighbour},
    {"trans", Kind::Trans, neighbour::TransNeighbour},
    {"edge", Kind::Edge, neighbour::EdgeNeighbour},
};

// Every position with every transfer: each written pixel takes the picture's
// pixel of the same place, and nothing on either frame is drawn.
TEST_F(NeighbourTest, EveryTransferAtEveryPosition) {
    for (const auto& transfer : Transfers) {
        for (int p = 1; p <= 8; ++p) {
            SCOPED_TRACE(std::string(transfer.label) + " at " + std::to_string(p));
            Current() = Uniform(TileValue);
            const auto composed = Frame(Composed());
            const auto shown = Frame(Shown());
            const Tile picture = Picture(p);

            transfer.run(static_cast<std::uint8_t>(p));

            int changed = 0;
            for (int r = 0; r < 20; ++r) {
                for (int c = 0; c < 20; ++c) {
                    const std::uint8_t source = picture[r * 20 + c];
                    bool written = true;
                    if (transfer.kind == Kind::Trans) written = source != 0;
                    if (transfer.kind == Kind::Edge) written = InStrip(SidesOf[p], c, r);
                    ASSERT_EQ(Current()[r * 20 + c], written ? source : TileValue) << "(" << c << ", " << r << ")";
                    if (transfer.kind == Kind::Edge && c >= 4 && c < 16 && r >= 4 && r < 16) {
                        ASSERT_EQ(Current()[r * 20 + c], TileValue);
                    }
                    changed += Current()[r * 20 + c] != TileValue;
                }
            }
            if (transfer.kind == Kind::Edge) {
                EXPECT_EQ(changed, SidesOf[p].pixels);
            }
            EXPECT_EQ(Frame(Composed()), composed);
            EXPECT_EQ(Frame(Shown()), shown);
        }
    }
}

TEST_F(NeighbourTest, PositionsOutsideTheRingChangeNothing) {
    for (const auto& transfer : Transfers) {
        for (int p : {0, 9, 10, 255}) {
            SCOPED_TRACE(std::string(transfer.label) + " at " + std::to_string(p));
            Current() = Uniform(TileValue);
            const auto composed = Frame(Composed());
            transfer.run(static_cast<std::uint8_t>(p));
            EXPECT_EQ(Current(), Uniform(TileValue));
            EXPECT_EQ(Frame(Composed()), composed);
        }
    }
}

// A picture keeps the tile as it was when it was placed.
TEST_F(NeighbourTest, GetBringsBackTheTileAsPlaced) {
    tileset::CurrentTile = 4;
    Current() = testing_support::RandomTile(8);
    const Tile placed = Current();
    editorscreen::DrawNeighbour(6);
    Current() = Uniform(3);  // tile 4 edited since

    tileset::CurrentTile = 9;
    neighbour::GetNeighbour(6);
    EXPECT_EQ(Current(), placed);

    neighbour::GetNeighbour(6);  // from an unchanged copy of itself: no change
    EXPECT_EQ(Current(), placed);
}

TEST_F(NeighbourTest, TransWithAPictureWithoutBackgroundIsGet) {
    const Tile full = Uniform(9);
    PaintPictureAt(video::VirtualScreen, 253, 123, full);
    Current() = Uniform(TileValue);
    neighbour::TransNeighbour(5);
    EXPECT_EQ(Current(), full);

    PaintPictureAt(video::VirtualScreen, 253, 123, Uniform(0));
    Current() = Uniform(TileValue);
    neighbour::TransNeighbour(5);
    EXPECT_EQ(Current(), Uniform(TileValue));
}

}  // namespace
