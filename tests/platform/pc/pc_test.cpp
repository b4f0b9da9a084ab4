// The emulated PC as the programs see it: ports, buffers, driver, end of run.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/pc/testhooks.h"
#include "screen/console.h"
#include "tests/support/attended.h"
#include "tests/support/headless.h"

using testing_support::HeadlessPc;
using testing_support::RunUntilEnd;

namespace {

pc::MouseRegs Poll() {
    pc::MouseRegs r;
    r.ax = 3;
    pc::MouseInterrupt(r);
    return r;
}

void Driver(std::uint16_t ax, std::uint16_t cx = 0, std::uint16_t dx = 0) {
    pc::MouseRegs r;
    r.ax = ax;
    r.cx = cx;
    r.dx = dx;
    pc::MouseInterrupt(r);
}

}  // namespace

TEST(Dac, PortProtocolAutoIncrementsAndMasksToSixBits) {
    HeadlessPc pc;
    pc::OutPort(pc::DacWriteIndex, 254);
    for (std::uint8_t v : {1, 2, 3, 0xFF, 0x40, 0x3F}) pc::OutPort(pc::DacData, v);
    pc::OutPort(pc::DacReadIndex, 254);
    std::vector<int> read;
    for (int i = 0; i < 6; ++i) read.push_back(pc::InPort(pc::DacData));
    EXPECT_EQ(read, (std::vector<int>{1, 2, 3, 0x3F, 0x00, 0x3F}));
}

TEST(Dac, ShownThroughEightBitLookupAtNextPresent) {
    HeadlessPc pc;
    pc::SetMode(pc::ModeGraphics);
    pc::OutPort(pc::DacWriteIndex, 7);
    for (std::uint8_t v : {63, 32, 0}) pc::OutPort(pc::DacData, v);
    pc::VideoMemory()[0] = 7;
    pc::Sleep(20);  // past one refresh; Sleep services the PC
    ASSERT_FALSE(pc.record.shownFrame.empty());
    EXPECT_EQ(pc.record.shownFrame[0], 7);
    EXPECT_EQ(pc.record.shownColours[7], 0xFFFF8200u);  // 63 -> 255, 32 -> 130, 0 -> 0
}

TEST(Vga, ModeSetClearsFrameAndEntryZeroIsBlack) {
    HeadlessPc pc;
    pc::VideoMemory()[100] = 9;
    pc::OutPort(pc::DacWriteIndex, 0);
    for (int i = 0; i < 3; ++i) pc::OutPort(pc::DacData, 40);
    pc::SetMode(pc::ModeGraphics);
    EXPECT_EQ(pc::VideoMemory()[100], 0);
    pc::OutPort(pc::DacReadIndex, 0);
    EXPECT_EQ(pc::InPort(pc::DacData) + pc::InPort(pc::DacData) + pc::InPort(pc::DacData), 0);
}

TEST(Vga, RetraceBitComesAndGoesAtSeventyHertz) {
    HeadlessPc pc;
    int edges = 0;
    bool last = false;
    const auto start = pc::Milliseconds();
    while (pc::Milliseconds() - start < 100) {
        const bool now = (pc::InPort(pc::InputStatus1) & pc::RetraceBit) != 0;
        if (now && !last) ++edges;
        last = now;
    }
    EXPECT_GE(edges, 6);
    EXPECT_LE(edges, 8);
}

TEST(Presents, PacedToOnePerRefreshAndOnlyOnChange) {
    HeadlessPc pc(host::Script::Open());
    pc::SetMode(pc::ModeGraphics);
    const long first = pc.record.presents;
    // Two hundred changes within one refresh, each followed by a platform
    // call, show at most once.
    for (int i = 0; i < 200; ++i) {
        pc::VideoMemory()[i] = static_cast<std::uint8_t>(i);
        Poll();
    }
    EXPECT_LE(pc.record.presents - first, 1);
    pc::Sleep(30);
    const long settled = pc.record.presents;
    EXPECT_EQ(pc.record.shownFrame[199], 199);
    // Nothing changes: nothing is shown again.
    pc::Sleep(100);
    EXPECT_EQ(pc.record.presents, settled);
}

// A backend that keeps the picture as the window does: from each present
// only the columns it names as changed are taken. Like the window, it brings
// a motion of the pointer with its next pump, after the PC has read the
// clock for that call, and when asked it may sleep until input as the window
// does (on the headless clock), keeping how long each idle wait might last.
namespace {

struct SpanKeeper final : pc::Backend {
    host::HeadlessRecord record;
    std::unique_ptr<pc::Backend> inner = host::MakeHeadlessBackend(&record);
    std::vector<std::uint8_t> kept = std::vector<std::uint8_t>(pc::FrameBytes, 0xEE);
    std::vector<pc::RowSpan> spans;  // of the last present
    bool moving = false;  // a motion for the next pump
    int moveX = 0, moveY = 0;
    bool sleeps = false;
    std::vector<std::uint32_t> idles;  // the longest each idle wait could have lasted
    std::function<void()> wakeWith;     // input that ends the next idle wait
    bool woken = false;

    void Move(int x, int y) {
        moving = true;
        moveX = x;
        moveY = y;
    }

    void Present(const pc::Picture& picture) override {
        spans.assign(pc::FrameHeight, pc::RowSpan{0, pc::FrameWidth});
        if (picture.changed != nullptr) spans.assign(picture.changed, picture.changed + pc::FrameHeight);
        for (int y = 0; y < pc::FrameHeight; ++y)
            for (int x = spans[y].left; x < spans[y].right; ++x)
                kept[y * pc::FrameWidth + x] = picture.frame[y * pc::FrameWidth + x];
        inner->Present(picture);
    }
    void GraphicsMode(bool on) override { inner->GraphicsMode(on); }
    void Pump() override {
        inner->Pump();
        if (moving) pc::input::PointerMoved(moveX, moveY);
        moving = false;
        if (woken && wakeWith) std::exchange(wakeWith, nullptr)();
        woken = false;
    }
    void Idle(std::uint32_t maxMicros) override {
        idles.push_back(maxMicros);
        woken = true;
        inner->Idle(maxMicros);
    }
    bool SleepsUntilInput() override { return sleeps; }
    bool CanDeliverKeys() override { return sleeps || inner->CanDeliverKeys(); }
    std::uint64_t Microseconds() override { return inner->Microseconds(); }
    void Sleep(std::uint32_t ms) override { inner->Sleep(ms); }
    void Tone(std::uint16_t hz) override { inner->Tone(hz); }
    void ConsoleWrite(std::string_view text) override { inner->ConsoleWrite(text); }
    void ConsoleColour(std::uint8_t colour) override { inner->ConsoleColour(colour); }
    void ConsoleClear() override { inner->ConsoleClear(); }
};

struct Write {
    int x, y;
    std::uint8_t value;
};

struct SpanCase {
    const char* name;
    std::vector<Write> writes;
    std::vector<std::pair<int, pc::RowSpan>> changed;  // every row not named is unchanged
};

std::ostream& operator<<(std::ostream& out, const SpanCase& c) { return out << c.name; }

const SpanCase SpanCases[] = {
    {"OnePixel", {{100, 50, 3}}, {{50, {100, 101}}}},
    {"TheRowsEnds", {{0, 10, 3}, {319, 10, 4}}, {{10, {0, 320}}}},
    {"TwoRowsApart", {{5, 0, 3}, {7, 199, 4}}, {{0, {5, 6}}, {199, {7, 8}}}},
    {"AGapInsideTheSpan", {{20, 30, 3}, {21, 30, 9}, {40, 30, 3}}, {{30, {20, 41}}}},
    {"TheSameValueAgain", {{8, 8, 1}, {9, 8, 9}}, {{8, {9, 10}}}},
};

struct PresentSpans : ::testing::TestWithParam<SpanCase> {};

}  // namespace

// A motion of the pointer is shown with what the program draws in answer,
// in one picture, and never much later than the motion when no answer comes,
// also for a backend that sleeps until input, as the window does.
struct ArrowAnswer : ::testing::TestWithParam<bool> {};

TEST_P(ArrowAnswer, TheArrowWaitsBrieflyForTheProgramsAnswerToTheMotion) {
    auto owned = std::make_unique<SpanKeeper>();
    SpanKeeper& window = *owned;
    window.sleeps = GetParam();
    testing_support::InstallPc(std::move(owned), host::Script::Open());
    pc::SetMode(pc::ModeGraphics);
    pc::MouseRegs show{1, 0, 0, 0};
    pc::MouseInterrupt(show);
    std::uint8_t* const frame = pc::VideoMemory();  // kept, as the editor keeps it
    pc::Sleep(30);
    const long settled = window.record.presents;

    // The answer: a cell painted while the cursor is hidden, shown again.
    window.Move(200, 100);
    for (int polls = 0; window.moving && polls < 100000; ++polls) Poll();
    ASSERT_FALSE(window.moving);
    EXPECT_EQ(window.record.presents, settled) << "shown before the program could answer";
    pc::MouseRegs hide{2, 0, 0, 0};
    pc::MouseInterrupt(hide);
    frame[100 * pc::FrameWidth + 150] = 9;
    pc::MouseInterrupt(show);
    EXPECT_EQ(window.record.presents, settled + 1);
    EXPECT_EQ(window.record.cursorX, 100);
    EXPECT_EQ(window.record.cursorY, 100);
    EXPECT_EQ(window.record.shownFrame[100 * pc::FrameWidth + 150], 9);

    // No answer: shown within a few milliseconds all the same.
    pc::Sleep(30);
    const long answered = window.record.presents;
    window.Move(400, 60);
    const auto start = pc::Milliseconds();
    while (window.record.presents == answered && pc::Milliseconds() - start < 10) Poll();
    EXPECT_EQ(window.record.presents, answered + 1);
    EXPECT_LE(pc::Milliseconds() - start, 3u);
    EXPECT_EQ(window.record.cursorX, 200);
    EXPECT_EQ(window.record.cursorY, 60);
}

INSTANTIATE_TEST_SUITE_P(Presents, ArrowAnswer, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "SleepingUntilInput" : "WokenOnSchedule"); });

// A program that waits for input wakes without it only while something is
// due: a picture that pacing holds back, or the refresh after a picture that
// it tested the keyboard straight after (it may be about to watch the clock,
// as the colour cycling does). Once it has gone round its loop polling the
// mouse after its last picture and found nothing new, it sleeps until input.
struct IdleCase {
    const char* name;
    bool drawAfterPicture;  // the frame changes after the last picture, without a hint
    int quietPolls;         // mouse polls between the picture and the key test
    bool sleepsUntilInput;
};

std::ostream& operator<<(std::ostream& out, const IdleCase& c) { return out << c.name; }

const IdleCase IdleCases[] = {
    {"AKeyTestStraightAfterThePicture", false, 0, false},
    {"APollAfterThePicture", false, 1, false},
    {"TheButtonsAfterAPaintedCell", false, 5, true},
    {"ALoopOfPollsAfterThePicture", false, 420, true},
    {"ALoopOfPollsOverAnUnshownChange", true, 420, false},
};

struct IdleWaits : ::testing::TestWithParam<IdleCase> {};

namespace {

// The window-like backend beneath a PC in the graphics mode, sleeping until
// input as the window does, settled after its first picture and a wait.
SpanKeeper& SettledSleepingWindow() {
    auto owned = std::make_unique<SpanKeeper>();
    SpanKeeper& window = *owned;
    window.sleeps = true;
    testing_support::InstallPc(std::move(owned), host::Script::Open());
    pc::SetMode(pc::ModeGraphics);
    pc::Sleep(30);
    pc::KeyWaiting();  // a wait: the sleep above no longer counts as watching the clock
    window.idles.clear();
    return window;
}

}  // namespace


TEST_P(IdleWaits, SleepUntilInputOnlyWhenNothingIsDue) {
    const IdleCase& c = GetParam();
    SpanKeeper& window = SettledSleepingWindow();
    std::uint8_t* const frame = pc::VideoMemory();
    // The program's picture: drawn with the cursor hidden, shown again.
    Driver(2);
    frame[5] = 7;
    Driver(1);
    const long shown = window.record.presents;
    ASSERT_GT(shown, 0);
    if (c.drawAfterPicture) frame[6] = 7;
    for (int i = 0; i < c.quietPolls; ++i) Poll();
    window.idles.clear();
    EXPECT_FALSE(pc::KeyWaiting());
    ASSERT_EQ(window.idles.size(), 1u);
    if (c.sleepsUntilInput) {
        EXPECT_EQ(window.idles[0], pc::Backend::NothingDue);
    } else {
        EXPECT_LE(window.idles[0], 1000000u / 70);
    }
    EXPECT_EQ(window.record.presents, shown) << "nothing new is shown before the wait";
}

INSTANTIATE_TEST_SUITE_P(Presents, IdleWaits, ::testing::ValuesIn(IdleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A wish to run again by some time shortens the next idle wait, even one
// that would last until input, and that wait alone.
TEST(Presents, AWishToRunAgainEndsTheNextIdleWait) {
    SpanKeeper& window = SettledSleepingWindow();
    pc::WakeWithin(500);
    pc::WakeWithin(2000);  // the earlier wish holds
    EXPECT_FALSE(pc::KeyWaiting());
    EXPECT_FALSE(pc::KeyWaiting());
    ASSERT_EQ(window.idles.size(), 2u);
    EXPECT_LE(window.idles[0], 500000u);
    EXPECT_GT(window.idles[0], 400000u);
    EXPECT_EQ(window.idles[1], pc::Backend::NothingDue);
}

// The program's idle work runs before each wait for a key with nothing new,
// those of a read that has to wait too, and its wish to run again ends the
// wait it comes before.
TEST(Presents, IdleWorkRunsBeforeEachWaitForAKey) {
    static SpanKeeper* window;
    static int runs;
    window = &SettledSleepingWindow();
    runs = 0;
    // The key comes with the third wait of the read.
    pc::SetIdleWork([] {
        if (++runs == 4) window->wakeWith = [] { pc::input::PushKey('k'); };
        pc::WakeWithin(300);
    });
    EXPECT_FALSE(pc::KeyWaiting());
    EXPECT_EQ(runs, 1);
    window->idles.clear();
    EXPECT_EQ(pc::WaitKey() & 0xFF, 'k');
    EXPECT_EQ(runs, 4);
    ASSERT_EQ(window->idles.size(), 3u);
    for (std::uint32_t allowance : window->idles) EXPECT_LE(allowance, 300000u);
    pc::SetIdleWork(nullptr);
}

// What a wait took in is the program's to see in the pass that follows: the
// key test after that pass waits again unless more has come, but a button's
// changes that the pass has not yet polled are still news.
TEST(Presents, InputTakenInByAWaitIsNoNewsAfterThePass) {
    SpanKeeper& window = SettledSleepingWindow();
    window.wakeWith = [] { pc::input::PointerMoved(300, 100); };
    EXPECT_FALSE(pc::KeyWaiting());
    ASSERT_EQ(window.idles.size(), 1u);
    EXPECT_EQ(Poll().cx, 300);
    EXPECT_FALSE(pc::KeyWaiting());
    EXPECT_EQ(window.idles.size(), 2u) << "the motion was news a second time";

    window.idles.clear();
    window.wakeWith = [] {
        pc::input::Buttons(1);
        pc::input::Buttons(0);
    };
    EXPECT_FALSE(pc::KeyWaiting());
    ASSERT_EQ(window.idles.size(), 1u);
    EXPECT_EQ(Poll().bx, 1);
    EXPECT_FALSE(pc::KeyWaiting());
    EXPECT_EQ(window.idles.size(), 1u) << "slept with the release unseen";
    EXPECT_EQ(Poll().bx, 0);
}

// The window makes anew only what a present names as changed: the names
// must cover every change, and no more than the first and last changed
// column of each row.
TEST_P(PresentSpans, NameEveryChangedColumnOfEachRow) {
    const SpanCase& c = GetParam();
    auto owned = std::make_unique<SpanKeeper>();
    SpanKeeper& keeper = *owned;
    testing_support::InstallPc(std::move(owned), host::Script::Open());
    pc::SetMode(pc::ModeGraphics);
    std::uint8_t* frame = pc::VideoMemory();
    frame[8 * pc::FrameWidth + 8] = 1;  // shown before the case's writes
    pc::Sleep(30);
    EXPECT_EQ(keeper.kept, keeper.record.shownFrame);  // the first present names the whole frame
    const long before = keeper.record.presents;
    frame = pc::VideoMemory();
    for (const Write& w : c.writes) frame[w.y * pc::FrameWidth + w.x] = w.value;
    pc::Sleep(30);
    ASSERT_EQ(keeper.record.presents, before + 1);
    EXPECT_EQ(keeper.kept, keeper.record.shownFrame);
    for (int y = 0; y < pc::FrameHeight; ++y) {
        pc::RowSpan want{};
        for (const auto& [row, span] : c.changed)
            if (row == y) want = span;
        EXPECT_EQ(keeper.spans[y].left, want.left) << "row " << y;
        EXPECT_EQ(keeper.spans[y].right, want.right) << "row " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, PresentSpans, ::testing::ValuesIn(SpanCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Keyboard, BufferHoldsFifteenKeysAndDropsTheRest) {
    HeadlessPc pc(host::Script::Open());
    for (int i = 0; i < 20; ++i) pc::input::PushKey(static_cast<std::uint16_t>('a' + i));
    std::string got;
    while (pc::KeyWaiting()) got += static_cast<char>(pc::WaitKey() & 0xFF);
    EXPECT_EQ(got, "abcdefghijklmno");
}

TEST(Keyboard, ScriptKeysAreTypedOneAtATime) {
    // A program that empties its buffer loses only the key that was waiting.
    HeadlessPc pc(host::Script().Text("abc"));
    EXPECT_FALSE(pc::KeyWaiting());  // found empty: 'a' is typed now
    EXPECT_TRUE(pc::KeyWaiting());
    EXPECT_EQ(pc::WaitKey() & 0xFF, 'a');
    EXPECT_EQ(pc::WaitKey() & 0xFF, 'b');  // a read that had to wait types the next
    EXPECT_FALSE(pc::KeyWaiting());
    EXPECT_EQ(console::ReadKey(), 'c');
}

TEST(Keyboard, ExtendedKeyReadsAsZeroThenScanCode) {
    HeadlessPc pc(host::Script().Extended(0x3B).Char('x'));
    console::ConsoleInit();
    EXPECT_EQ(console::ReadKey(), 0);
    EXPECT_TRUE(console::KeyAvailable());
    EXPECT_EQ(console::ReadKey(), 0x3B);
    EXPECT_EQ(console::ReadKey(), 'x');
}

TEST(Keyboard, EndOfScriptEndsTheRunAsTheBreak) {
    HeadlessPc pc(host::Script().Char('q'));
    console::ConsoleInit();
    EXPECT_EQ(RunUntilEnd([] {
                  EXPECT_EQ(console::ReadKey(), 'q');
                  console::ReadKey();
              }),
              255);
    EXPECT_NE(pc.record.console.find("^C\n"), std::string::npos);
}

TEST(Keyboard, BreakDiscardsTypedKeysAtTheNextRead) {
    HeadlessPc pc;
    console::ConsoleInit();
    pc::input::PushKey('a');
    pc::input::PushBreak();
    EXPECT_TRUE(console::KeyAvailable());  // the key test does not react to the break
    EXPECT_EQ(RunUntilEnd([] { console::ReadKey(); }), 255);
    EXPECT_EQ(pc.record.console, "^C\n");
}

// A break between the two reads of an extended key ends the run at the
// second read; the scan code is not handed out first.
TEST(Keyboard, BreakEndsTheRunBeforeAPendingScanCode) {
    HeadlessPc pc(host::Script::Open());
    console::ConsoleInit();
    pc::input::PushKey(0x3B00);
    pc::input::PushKey('a');
    EXPECT_EQ(console::ReadKey(), 0);
    pc::input::PushBreak();
    EXPECT_EQ(RunUntilEnd([] { console::ReadKey(); }), 255);
    EXPECT_EQ(pc.record.console, "^C\n");
    EXPECT_FALSE(pc::KeyWaiting());  // the typed-ahead 'a' went with it
}

TEST(Mouse, HideCounterStartsHiddenAndCountsBothWays) {
    HeadlessPc pc;
    pc::SetMode(pc::ModeGraphics);
    auto shownAfter = [&](std::initializer_list<int> calls) {
        for (int f : calls) Driver(static_cast<std::uint16_t>(f));
        pc::Sleep(20);
        return pc.record.shownCursor;
    };
    EXPECT_FALSE(shownAfter({}));
    EXPECT_TRUE(shownAfter({1}));
    EXPECT_TRUE(shownAfter({1}));  // counts no higher than shown
    EXPECT_FALSE(shownAfter({2, 2}));
    EXPECT_FALSE(shownAfter({1}));
    EXPECT_TRUE(shownAfter({1}));
}

TEST(Mouse, RangeIsSwappedWhenReversedAndClampsAtOnce) {
    HeadlessPc pc(host::Script().Mouse(600, 190, 0, 100));
    EXPECT_EQ(Poll().cx, 600);
    Driver(7, 554, 478);  // reversed pair
    Driver(8, 186, 196);
    auto r = Poll();
    EXPECT_EQ(r.cx, 554);
    EXPECT_EQ(r.dx, 190);
    Driver(8, 1, 150);
    EXPECT_EQ(Poll().dx, 150);
}

TEST(Mouse, ButtonPressIsSeenBeforeItsRelease) {
    HeadlessPc pc;
    pc::input::Buttons(1);
    pc::input::Buttons(0);  // a quick tap between two polls
    EXPECT_EQ(Poll().bx, 1);
    EXPECT_EQ(Poll().bx, 0);
}

TEST(Mouse, ScriptStepHoldsForItsPollsThenLetsGo) {
    HeadlessPc pc(host::Script().Mouse(10, 20, 1, 2).Key('k'));
    EXPECT_EQ(Poll().bx, 1);
    EXPECT_EQ(Poll().bx, 1);
    const auto after = Poll();
    EXPECT_EQ(after.bx, 0);
    EXPECT_EQ(after.cx, 10);
    EXPECT_EQ(after.dx, 20);
}

// The position moves with the pointer and by a range's clamp, nothing else:
// a question pulls the mouse into its area, and when the range is widened
// again the mouse stays there until the pointer moves, so a click made
// without moving lands where the question left it.
TEST(Mouse, PositionMovesOnlyWithThePointerAndByTheClamp) {
    HeadlessPc pc;
    struct Step {
        const char* what;
        std::function<void()> act;
        int x, y;
    };
    const Step steps[] = {
        {"the pointer over Save", [] { pc::input::PointerMoved(518, 178); }, 518, 178},
        {"a question's range", [] { Driver(7, 478, 554), Driver(8, 186, 196); }, 518, 186},
        {"the range widened again", [] { Driver(7, 1, 634), Driver(8, 1, 197); }, 518, 186},
        {"a click where the pointer already is", [] { pc::input::PointerMoved(518, 178); }, 518, 186},
        {"the pointer moved", [] { pc::input::PointerMoved(100, 50); }, 100, 50},
        {"a narrower x range", [] { Driver(7, 200, 300); }, 200, 50},
        {"moved beyond it", [] { pc::input::PointerMoved(639, 199); }, 300, 197},
        {"the range widened", [] { Driver(7, 0, 639), Driver(8, 0, 199); }, 300, 197},
        {"moved by one", [] { pc::input::PointerMoved(638, 199); }, 638, 199},
    };
    for (const Step& step : steps) {
        step.act();
        const auto r = Poll();
        EXPECT_EQ(r.cx, step.x) << step.what;
        EXPECT_EQ(r.dx, step.y) << step.what;
    }
}

// A person's hand on the window's mouse while the program reads only the
// keyboard: what the buttons did meanwhile is not kept for later polls, only
// where they are now. A program that polls the mouse between its key tests
// sees every tap.
namespace {

constexpr int Key = -1;  // in a wait: the key arrives

// The hand brings, at each idle wait, the next of waits: button states, or the key.
std::unique_ptr<pc::Backend> Hand(std::deque<std::vector<int>> waits) {
    auto hand = std::make_unique<testing_support::Attended>(nullptr);
    hand->idle = [waits = std::move(waits)](pc::Backend& headless, std::uint32_t maxMicros) mutable {
        if (!waits.empty()) {
            for (int change : waits.front()) {
                if (change == Key) {
                    pc::input::PushKey('k');
                } else {
                    pc::input::Buttons(static_cast<std::uint16_t>(change));
                }
            }
            waits.pop_front();
        }
        headless.Idle(maxMicros);
    };
    return hand;
}

enum class Reads { KeyAlone, KeyTests, KeyTestsAndPolls };

struct UnwatchedCase {
    const char* name;
    Reads reads;
    std::deque<std::vector<int>> waits;
    int pressesSeen;      // by the program's polls, from the start to the last poll
    std::uint16_t after;  // the buttons at the last poll, a few polls after the key was read
};

std::ostream& operator<<(std::ostream& out, const UnwatchedCase& c) { return out << c.name; }

const UnwatchedCase UnwatchedCases[] = {
    {"ThreeClicksDuringAReadAreForgotten", Reads::KeyAlone, {{1}, {0}, {1}, {0}, {1}, {0}, {Key}}, 0, 0},
    {"ClicksThatComeWithTheKeyAreForgotten", Reads::KeyAlone, {{}, {1, 0, 1, 0, Key}}, 0, 0},
    {"AButtonStillHeldIsSeenHeld", Reads::KeyAlone, {{1}, {0}, {1, Key}}, 1, 1},
    {"ClicksDuringKeyTestsAloneAreForgotten", Reads::KeyTests, {{1}, {0}, {1}, {0}, {Key}}, 0, 0},
    {"ClicksWithTheKeyAfterKeyTestsAreForgotten", Reads::KeyTests, {{}, {}, {}, {1, 0, 1, 0, Key}}, 0, 0},
    {"EveryTapIsSeenByAProgramThatPolls", Reads::KeyTestsAndPolls, {{1, 0}, {1, 0}, {1, 0, Key}}, 3, 0},
};

struct UnwatchedButtons : ::testing::TestWithParam<UnwatchedCase> {};

}  // namespace

TEST_P(UnwatchedButtons, OnlyThePresentStateIsSeenAfterward) {
    const UnwatchedCase& c = GetParam();
    testing_support::InstallPc(Hand(c.waits), host::Script::Open());
    console::ConsoleInit();
    int presses = 0;
    std::uint16_t last = 0;
    auto watch = [&] {
        const std::uint16_t now = Poll().bx;
        if (now != 0 && last == 0) ++presses;
        last = now;
    };
    watch();
    if (c.reads == Reads::KeyTests) {
        for (int tests = 0; !console::KeyAvailable(); ++tests) ASSERT_LT(tests, 100);
    } else if (c.reads == Reads::KeyTestsAndPolls) {
        for (int tests = 0; !console::KeyAvailable(); ++tests) {
            ASSERT_LT(tests, 100);
            watch();
        }
    }
    EXPECT_EQ(console::ReadKey(), 'k');
    for (int poll = 0; poll < 8; ++poll) watch();
    EXPECT_EQ(last, c.after);
    EXPECT_EQ(presses, c.pressesSeen);
}

INSTANTIATE_TEST_SUITE_P(ProgramsThatReadKeys, UnwatchedButtons, ::testing::ValuesIn(UnwatchedCases),
                         [](const ::testing::TestParamInfo<UnwatchedCase>& info) { return std::string(info.param.name); });

namespace {
std::vector<int> order;
pc::ExitProc savedA = nullptr;
void HandlerA() {
    order.push_back(1);
    pc::SetExitProc(savedA);
}
void HandlerB() { order.push_back(2); }
}  // namespace

TEST(ProgramEnd, TerminationHandlersRunLatestFirst) {
    HeadlessPc pc;
    order.clear();
    pc::SetExitProc(HandlerB);
    savedA = pc::GetExitProc();
    pc::SetExitProc(HandlerA);
    EXPECT_EQ(RunUntilEnd([] { pc::Terminate(7); }), 7);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(ProgramEnd, FatalStopWritesTheRuntimeErrorLine) {
    HeadlessPc pc;
    EXPECT_EQ(RunUntilEnd([] { pc::FatalStop(2); }), 2);
    const std::string& line = pc.record.console;
    ASSERT_EQ(line.size(), std::string("Runtime error 002 at 0000:0000.\n").size()) << line;
    EXPECT_EQ(line.substr(0, 21), "Runtime error 002 at ");
    for (int i : {21, 22, 23, 24, 26, 27, 28, 29}) EXPECT_TRUE(std::isxdigit(line[i]) && !std::islower(line[i])) << line;
    EXPECT_EQ(line[25], ':');
    EXPECT_EQ(line.substr(30), ".\n");
}

TEST(ProgramEnd, ExhaustedHeapIsFatalStop203) {
    HeadlessPc pc;
    pc::FailAllocation(1);
    std::uint8_t* first = nullptr;
    EXPECT_EQ(RunUntilEnd([&] {
                  first = pc::Allocate(10);
                  pc::Allocate(10);
              }),
              203);
    pc::Release(first);
    EXPECT_EQ(pc.record.console.substr(0, 17), "Runtime error 203");
}

TEST(Mouse, StepsGoByUnseenWhileTheProgramWatchesOnlyTheKeyboard) {
    // A name editor reads keys with the mouse hidden: the clicks scripted
    // before its key must not hold the key back.
    HeadlessPc pc(host::Script().Mouse(100, 50, 1, 5).Char('a').Mouse(200, 60, 1, 5).Char('b'));
    console::ConsoleInit();
    EXPECT_EQ(console::ReadKey(), 'a');
    int tests = 0;
    while (!console::KeyAvailable()) ASSERT_LT(++tests, 10);
    EXPECT_EQ(console::ReadKey(), 'b');
    const auto where = Poll();
    EXPECT_EQ(where.cx, 200);
    EXPECT_EQ(where.bx, 0);  // the hand let go while nobody looked
}
