// Turns, mirrors, flips and wrapped scrolls of the current tile.
#include <algorithm>
#include <functional>
#include <map>

#include "tests/support/tiles.h"
#include "tileops/transform.h"

namespace {

using testing_support::RandomTile;
using testing_support::Tile;
using testing_support::TileFixture;

// A tile whose pixels name their own column (value c + 1), or their own row
// (value r + 1): a move that is right on both is right for every pixel.
Tile Columns() {
    Tile t{};
    for (int r = 0; r < 20; ++r)
        for (int c = 0; c < 20; ++c) t[r * 20 + c] = static_cast<std::uint8_t>(c + 1);
    return t;
}
Tile Rows() {
    Tile t{};
    for (int r = 0; r < 20; ++r)
        for (int c = 0; c < 20; ++c) t[r * 20 + c] = static_cast<std::uint8_t>(r + 1);
    return t;
}

std::map<std::uint8_t, int> Counts(const Tile& t) {
    std::map<std::uint8_t, int> n;
    for (auto p : t) ++n[p];
    return n;
}

struct Move {
    const char* label;
    std::function<void()> run;
    // The old pixel (column, row) that lands at new (c, r).
    int (*fromColumn)(int c, int r);
    int (*fromRow)(int c, int r);
    int singleC, singleR;  // where the pixel at (0, 0) goes
};

const Move Moves[] = {
    {"rotate", transform::RotateTile, [](int, int r) { return r; }, [](int c, int) { return 19 - c; }, 19, 0},
    {"mirror", transform::MirrorTile, [](int c, int) { return 19 - c; }, [](int, int r) { return r; }, 19, 0},
    {"flip", transform::FlipTile, [](int c, int) { return c; }, [](int, int r) { return 19 - r; }, 0, 19},
    {"shift left", [] { transform::ShiftTile(1); }, [](int c, int) { return (c + 1) % 20; },
     [](int, int r) { return r; }, 19, 0},
    {"shift up", [] { transform::ShiftTile(2); }, [](int c, int) { return c; }, [](int, int r) { return (r + 1) % 20; },
     0, 19},
    {"shift right", [] { transform::ShiftTile(3); }, [](int c, int) { return (c + 19) % 20; },
     [](int, int r) { return r; }, 1, 0},
    {"shift down", [] { transform::ShiftTile(4); }, [](int c, int) { return c; },
     [](int, int r) { return (r + 19) % 20; }, 0, 1},
};

struct TransformTest : TileFixture {
    Tile After(const Move& m, const Tile& before) {
        Current() = before;
        m.run();
        return Current();
    }
};

TEST_F(TransformTest, EveryPixelLandsWhereTheMoveSendsIt) {
    for (const auto& m : Moves) {
        SCOPED_TRACE(m.label);
        const Tile byColumn = After(m, Columns());
        const Tile byRow = After(m, Rows());
        for (int r = 0; r < 20; ++r) {
            for (int c = 0; c < 20; ++c) {
                ASSERT_EQ(byColumn[r * 20 + c], m.fromColumn(c, r) + 1) << "column of new (" << c << ", " << r << ")";
                ASSERT_EQ(byRow[r * 20 + c], m.fromRow(c, r) + 1) << "row of new (" << c << ", " << r << ")";
            }
        }

        Tile single{};
        single[0] = 77;
        Tile moved{};
        moved[m.singleR * 20 + m.singleC] = 77;
        EXPECT_EQ(After(m, single), moved);

        const Tile random = RandomTile(11);
        const Tile result = After(m, random);
        EXPECT_EQ(Counts(result), Counts(random));
        // The move shows itself: views redrawn and the frame on the display.
        EXPECT_TRUE(ViewsShow(Shown(), result));
    }
}

TEST_F(TransformTest, RepeatsAndOppositesRestoreTheTile) {
    struct Identity {
        const char* label;
        std::function<void()> run;
    };
    const auto times = [](int n, std::function<void()> f) {
        return [n, f] {
            for (int i = 0; i < n; ++i) f();
        };
    };
    const Identity cases[] = {
        {"four rotates", times(4, transform::RotateTile)},
        {"two mirrors", times(2, transform::MirrorTile)},
        {"two flips", times(2, transform::FlipTile)},
        {"twenty left", times(20, [] { transform::ShiftTile(1); })},
        {"twenty up", times(20, [] { transform::ShiftTile(2); })},
        {"twenty right", times(20, [] { transform::ShiftTile(3); })},
        {"twenty down", times(20, [] { transform::ShiftTile(4); })},
        {"left, right", [] { transform::ShiftTile(1), transform::ShiftTile(3); }},
        {"up, down", [] { transform::ShiftTile(2), transform::ShiftTile(4); }},
        {"right, left", [] { transform::ShiftTile(3), transform::ShiftTile(1); }},
        {"down, up", [] { transform::ShiftTile(4), transform::ShiftTile(2); }},
    };
    const Tile start = RandomTile(5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Current() = start;
        c.run();
        EXPECT_EQ(Current(), start);
    }
}

TEST_F(TransformTest, MirrorThenFlipIsTwoRotates) {
    const Tile start = RandomTile(6);
    Current() = start;
    transform::MirrorTile();
    transform::FlipTile();
    const Tile mirroredFlipped = Current();
    Current() = start;
    transform::RotateTile();
    transform::RotateTile();
    EXPECT_EQ(mirroredFlipped, Current());
    EXPECT_NE(mirroredFlipped, start);
}

TEST_F(TransformTest, OtherDirectionsMoveNothingButStillRedrawAndEmptyTheKeys) {
    const Tile start = RandomTile(7);
    for (int direction = 0; direction <= 255; direction = direction == 0 ? 5 : direction + 1) {
        SCOPED_TRACE(direction);
        // The tile changed behind the views' back: only a redraw shows it.
        Current() = start;
        TypeAhead();
        transform::ShiftTile(static_cast<std::uint8_t>(direction));
        EXPECT_EQ(Current(), start);
        EXPECT_TRUE(ViewsShow(Shown(), start));
        EXPECT_EQ(KeysWaiting(), 0);
        video::ClearFrame(video::VirtualScreen);
        video::FlipScreen();
    }
}

TEST_F(TransformTest, KeysTypedDuringAShiftAreLostButNotThoseAfterATurn) {
    TypeAhead();
    transform::ShiftTile(1);
    EXPECT_EQ(KeysWaiting(), 0);

    TypeAhead();
    transform::RotateTile();
    EXPECT_EQ(KeysWaiting(), 4);  // 'a', 0 and F2's scan code, 'b'
}

// A script types its next key only once the program has found the buffer
// empty, so the one key waiting is lost and the next reaches the edit loop.
TEST(TransformScript, ShiftDiscardsOnlyWhatWasWaiting) {
    testing_support::HeadlessPc pc(host::Script().Char('8').Char('x'));
    console::ConsoleInit();
    video::VideoInit();
    tileset::AllocateTileSet();
    EXPECT_FALSE(console::KeyAvailable());  // '8' is typed now
    ASSERT_TRUE(console::KeyAvailable());
    transform::ShiftTile(2);
    EXPECT_EQ(console::ReadKey(), 'x');
    tileset::ReleaseTileSet();
    video::VideoExit();
}

}  // namespace
