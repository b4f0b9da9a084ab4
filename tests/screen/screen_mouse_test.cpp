// The mouse module over the emulated driver: paired show and hide, the
// button poll, the hit test and the range.
#include <ostream>
#include <string>

#include "platform/pc/pc.h"
#include "screen/mouse.h"
#include "screen/video.h"
#include "tests/support/headless.h"

namespace {

using testing_support::HeadlessPc;

host::Script MouseAt(int x, int y, std::uint16_t buttons = 0, long polls = 1000) {
    host::Script script;
    script.Mouse(x, y, buttons, polls);
    return script;
}

struct MouseTest : ::testing::Test {
    HeadlessPc pc;
    explicit MouseTest(host::Script script = {}) : pc(std::move(script)) {
        pc::SetMode(pc::ModeGraphics);
    }
    // What the display shows once a refresh has gone by.
    bool CursorOnScreen() {
        pc::Sleep(30);
        return pc.record.shownCursor;
    }
    void Position(std::uint16_t& x, std::uint16_t& y) {
        std::uint16_t buttons;
        mouse::MouseState(buttons, x, y);
    }
};

TEST_F(MouseTest, ShowAndHideArePairedHoweverOftenCalled) {
    EXPECT_FALSE(CursorOnScreen());
    // Hidden at start: a hide makes no driver call, so one show shows it.
    mouse::MouseHide();
    mouse::MouseHide();
    mouse::MouseShow();
    EXPECT_TRUE(mouse::MouseShown);
    EXPECT_TRUE(CursorOnScreen());
    // Shown twice, one hide takes it away; one show brings it back.
    mouse::MouseShow();
    mouse::MouseHide();
    EXPECT_FALSE(mouse::MouseShown);
    EXPECT_FALSE(CursorOnScreen());
    mouse::MouseShow();
    EXPECT_TRUE(CursorOnScreen());
}

TEST_F(MouseTest, RefreshScreenShowsTheFrameAndLeavesTheCursorShown) {
    video::VideoInit();
    video::PutPixel(7, 3, 99);
    mouse::RefreshScreen();
    EXPECT_EQ(pc::VideoMemory()[3 * 320 + 7], 99);
    EXPECT_TRUE(mouse::MouseShown);
    EXPECT_TRUE(CursorOnScreen());
    video::VideoExit();
}

struct ButtonCase {
    const char* name;
    std::uint16_t buttons;
    bool down;
};
void PrintTo(const ButtonCase& c, std::ostream* out) { *out << c.name; }
struct MouseButtons : MouseTest, ::testing::WithParamInterface<ButtonCase> {
    MouseButtons() : MouseTest(MouseAt(100, 50, GetParam().buttons)) {}
};

TEST_P(MouseButtons, AnyHeldButtonCounts) { EXPECT_EQ(mouse::MouseButtonDown(), GetParam().down); }

INSTANTIATE_TEST_SUITE_P(LeftRightMiddle, MouseButtons,
                         ::testing::Values(ButtonCase{"None", 0, false}, ButtonCase{"Left", 1, true},
                                           ButtonCase{"Right", 2, true}, ButtonCase{"Middle", 4, true},
                                           ButtonCase{"LeftAndRight", 3, true}),
                         [](const ::testing::TestParamInfo<ButtonCase>& info) { return std::string(info.param.name); });

struct MouseAtCorner : MouseTest {
    MouseAtCorner() : MouseTest(MouseAt(300, 120)) {}
};

TEST_F(MouseAtCorner, MouseInIncludesBothBoundsAndNothingBeyond) {
    struct Case {
        std::uint16_t x1, y1, x2, y2;
        bool in;
    };
    const Case cases[] = {
        {300, 120, 300, 120, true},  // exactly the one point
        {0, 0, 639, 199, true},
        {200, 100, 300, 120, true},  // at (x2, y2)
        {300, 120, 400, 150, true},  // at (x1, y1)
        {200, 100, 299, 120, false},  // one beyond x2
        {200, 100, 300, 119, false},  // one beyond y2
        {301, 100, 400, 150, false},  // one before x1
        {200, 121, 400, 150, false},  // one before y1
        {400, 100, 200, 150, false},  // x1 > x2 holds nothing
        {200, 150, 400, 100, false},  // y1 > y2 holds nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(mouse::MouseIn(c.x1, c.y1, c.x2, c.y2), c.in) << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
    EXPECT_TRUE(mouse::MouseIn(mouse::Rect{290, 110, 310, 130}));
}

struct MouseFarOut : MouseTest {
    MouseFarOut() : MouseTest(MouseAt(639, 199)) {}
};

TEST_F(MouseFarOut, SetRangeLeavesTheAxisWhosePairHoldsAZero) {
    std::uint16_t x, y;
    mouse::MouseSetRange(0, 0, 186, 196);  // vertical only
    Position(x, y);
    EXPECT_EQ(x, 639);
    EXPECT_EQ(y, 196);

    mouse::MouseSetRange(1, 634, 0, 199);  // horizontal only: y stays in 186..196
    Position(x, y);
    EXPECT_EQ(x, 634);
    EXPECT_EQ(y, 196);

    mouse::MouseSetRange(478, 554, 0, 0);
    Position(x, y);
    EXPECT_EQ(x, 554);
    EXPECT_EQ(y, 196);

    // Both, and wider: the mouse stays where the clamps put it until it moves.
    mouse::MouseSetRange(1, 634, 1, 197);
    Position(x, y);
    EXPECT_EQ(x, 554);
    EXPECT_EQ(y, 196);
}

}  // namespace
