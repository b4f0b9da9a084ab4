// The video module on the headless PC: the off-screen frame, its index
// arithmetic, the copy to the VGA segment, the DAC ports and the retrace.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/pc/pc.h"
#include "platform/pc/testhooks.h"
#include "screen/video.h"
#include "tests/support/headless.h"

namespace {

using testing_support::HeadlessPc;
using testing_support::RunUntilEnd;

struct VideoTest : ::testing::Test {
    HeadlessPc pc;
    void SetUp() override { video::VideoInit(); }
    void TearDown() override {
        if (video::VirtualScreen != nullptr) video::VideoExit();
    }
    std::vector<std::uint8_t> Block() const {
        return {video::VirtualScreen, video::VirtualScreen + video::VirtualScreenBytes};
    }
};

TEST_F(VideoTest, InitClearsTheFrameAndShowsTheVgaSegment) {
    EXPECT_TRUE(std::all_of(video::VirtualScreen, video::VirtualScreen + 64000, [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(video::VgaFrame, pc::VideoMemory());
}

int chainOrder = 0;
int earlierRanAt = 0;
bool screenGoneWhenEarlierRan = false;
void Earlier() {
    earlierRanAt = ++chainOrder;
    screenGoneWhenEarlierRan = video::VirtualScreen == nullptr;
}

TEST(VideoLifecycle, ExitHandlerRunsFirstThenHandsOnToTheOneBefore) {
    HeadlessPc pc;
    chainOrder = earlierRanAt = 0;
    pc::SetExitProc(&Earlier);
    video::VideoInit();
    EXPECT_EQ(pc::GetExitProc(), &video::VideoExit);
    EXPECT_EQ(RunUntilEnd([] { pc::Terminate(0); }), 0);
    EXPECT_EQ(earlierRanAt, 1);
    EXPECT_TRUE(screenGoneWhenEarlierRan);
    EXPECT_EQ(video::VirtualScreen, nullptr);
}

TEST(VideoLifecycle, NoMemoryForTheFrameIsFatalStop203) {
    HeadlessPc pc;
    pc::FailAllocation(0);
    EXPECT_EQ(RunUntilEnd([] { video::VideoInit(); }), 203);
    EXPECT_NE(pc.record.console.find("Runtime error 203 at "), std::string::npos);
}

TEST_F(VideoTest, PutPixelIndexIsRowTimes320PlusColumn) {
    struct Case {
        std::uint16_t x, y;
        std::size_t index;
    };
    const Case cases[] = {
        {0, 0, 0},
        {319, 199, 63999},  // the last byte of the frame
        {320, 0, 320},      // runs on into row 1
        {5, 1, 325},
        {0, 200, 64000},    // the spare byte behind the frame
        {0, 205, 64},       // 65600 wraps to 64 in 16 bits
        {319, 204, 63},     // 65599 wraps to 63
    };
    for (const Case& c : cases) {
        std::memset(video::VirtualScreen, 0, video::VirtualScreenBytes);
        video::PutPixel(c.x, c.y, 0xA5);
        auto block = Block();
        EXPECT_EQ(block[c.index], 0xA5) << c.x << "," << c.y;
        EXPECT_EQ(std::count(block.begin(), block.end(), 0xA5), 1) << c.x << "," << c.y;
    }
}

// Indices past the block were a stray store on the PC; here they are dropped.
TEST_F(VideoTest, PutPixelPastTheBlockTouchesNothing) {
    std::memset(video::VirtualScreen, 7, video::VirtualScreenBytes);
    const auto before = Block();
    video::PutPixel(1, 200, 1);      // 64001
    video::PutPixel(255, 204, 1);    // 65535
    video::PutPixel(65000, 0, 1);    // 65000
    video::PutPixel(0, 204, 1);      // 65280
    EXPECT_EQ(Block(), before);
}

TEST_F(VideoTest, FlipShowsBytes0To63999AndNeverTheSpareByte) {
    for (std::size_t i = 0; i < 64000; ++i) video::VirtualScreen[i] = static_cast<std::uint8_t>(i * 7 + 3);
    video::VirtualScreen[64000] = 0x77;
    std::uint8_t* vga = pc::VideoMemory();
    vga[64000] = 0x11;
    vga[65535] = 0x22;
    video::FlipScreen();
    EXPECT_EQ(std::memcmp(vga, video::VirtualScreen, 64000), 0);
    EXPECT_EQ(vga[64000], 0x11);
    EXPECT_EQ(vga[65535], 0x22);

    video::ClearVirtualScreen();
    EXPECT_TRUE(std::all_of(video::VirtualScreen, video::VirtualScreen + 64000, [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(video::VirtualScreen[64000], 0x77);
}

TEST_F(VideoTest, BottomRightPixelAfterFlip) {
    video::PutPixel(319, 199, 42);
    video::FlipScreen();
    EXPECT_EQ(pc::VideoMemory()[199 * 320 + 319], 42);
}

TEST_F(VideoTest, PutVgaPixelWritesTheSegmentAtOnceAndStaysInIt) {
    std::uint8_t* vga = pc::VideoMemory();
    video::PutVgaPixel(10, 20, 9);
    EXPECT_EQ(vga[20 * 320 + 10], 9);
    EXPECT_EQ(video::VirtualScreen[20 * 320 + 10], 0);
    video::PutVgaPixel(0, 205, 8);  // wraps to 64
    EXPECT_EQ(vga[64], 8);
    video::PutVgaPixel(65535, 0, 6);  // the segment's last byte
    EXPECT_EQ(vga[65535], 6);
}

TEST_F(VideoTest, PaletteRoundTripKeepsSixBits) {
    struct Case {
        std::uint8_t index, r, g, b;
        std::uint8_t er, eg, eb;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 0},
        {7, 1, 2, 3, 1, 2, 3},
        {128, 63, 63, 63, 63, 63, 63},
        {255, 64, 65, 255, 0, 1, 63},  // the DAC keeps the low six bits
    };
    for (const Case& c : cases) {
        video::SetPal(c.index, c.r, c.g, c.b);
        std::uint8_t r = 99, g = 99, b = 99;
        video::GetPal(c.index, r, g, b);
        EXPECT_EQ(r, c.er) << int(c.index);
        EXPECT_EQ(g, c.eg) << int(c.index);
        EXPECT_EQ(b, c.eb) << int(c.index);
    }
    // One entry written leaves its neighbours alone.
    video::SetPal(10, 1, 1, 1);
    video::SetPal(11, 2, 2, 2);
    video::SetPal(10, 5, 6, 7);
    std::uint8_t r, g, b;
    video::GetPal(11, r, g, b);
    EXPECT_EQ(r + g + b, 6);
}

TEST_F(VideoTest, SetVideoModeSwitchesTheBiosMode) {
    video::SetVideoMode(pc::ModeGraphics);
    EXPECT_EQ(pc::CurrentMode(), pc::ModeGraphics);
    video::SetVideoMode(pc::ModeText);
    EXPECT_EQ(pc::CurrentMode(), pc::ModeText);
}

bool InRetrace() { return (pc::InPort(pc::InputStatus1) & pc::RetraceBit) != 0; }

// The wait follows the 70 Hz display of virtual time: it ends whether it is
// entered during a retrace or during the displayed part of a frame.
TEST_F(VideoTest, WaitRetraceEndsFromEitherPartOfTheFrame) {
    for (const bool startInRetrace : {false, true}) {
        while (InRetrace() != startInRetrace) {
        }
        const std::uint64_t start = pc::Milliseconds();
        video::WaitRetrace();
        EXPECT_LE(pc::Milliseconds() - start, 30u) << startInRetrace;  // within two frames
    }
}

}  // namespace
