// Test support for the tile operations: a headless PC in graphics mode with
// the video module, the tile set and the editor's palette, and ways to look
// at the tile views in the off-screen frame and on the display.
#pragma once

#include <array>
#include <cstdint>
#include <random>

#include "tileset/tileset.h"
#include "screen/console.h"
#include "screen/editorscreen.h"
#include "screen/mouse.h"
#include "screen/video.h"
#include "tests/support/headless.h"

namespace testing_support {

using tileset::Tile;

// The picture of 20x20 pixels whose pixel (0, 0) lies at (x0, y0) of a frame.
inline Tile PictureAt(const std::uint8_t* frame, int x0, int y0) {
    Tile t{};
    for (int r = 0; r < tileset::TileSide; ++r)
        for (int c = 0; c < tileset::TileSide; ++c) t[r * tileset::TileSide + c] = frame[(y0 + r) * pc::FrameWidth + x0 + c];
    return t;
}

inline void PaintPictureAt(std::uint8_t* frame, int x0, int y0, const Tile& t) {
    for (int r = 0; r < tileset::TileSide; ++r)
        for (int c = 0; c < tileset::TileSide; ++c) frame[(y0 + r) * pc::FrameWidth + x0 + c] = t[r * tileset::TileSide + c];
}

// The tile as the magnified grid of a frame shows it: the first interior
// pixel of every cell.
inline Tile GridAt(const std::uint8_t* frame) {
    Tile t{};
    for (int r = 0; r < tileset::TileSide; ++r)
        for (int c = 0; c < tileset::TileSide; ++c) t[r * tileset::TileSide + c] = frame[(10 * r + 1) * pc::FrameWidth + 10 * c + 1];
    return t;
}

// Pixels drawn from the seed, each in low..high.
inline Tile RandomTile(unsigned seed, int low = 0, int high = 255) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(low, high);
    Tile t{};
    for (auto& p : t) p = static_cast<std::uint8_t>(value(random));
    return t;
}

// A random tile in the tile colours 64..127, the ones a user paints with.
inline Tile Pattern(unsigned seed) { return RandomTile(seed, 64, 127); }

inline Tile Uniform(std::uint8_t value) {
    Tile t{};
    t.fill(value);
    return t;
}

struct TileFixture : ::testing::Test {
    HeadlessPc pc{host::Script::Open()};

    void SetUp() override {
        video::VideoInit();
        tileset::AllocateTileSet();
        pc::SetMode(pc::ModeGraphics);
    }
    void TearDown() override {
        tileset::ReleaseTileSet();
        video::VideoExit();
    }

    // The palette the edit loop runs with: all black, then the tile colours.
    static void EditorPalette() {
        for (int e = 0; e < 256; ++e) video::SetPal(static_cast<std::uint8_t>(e), 0, 0, 0);
        editorscreen::SetupPalette();
    }

    static Tile& Current() { return tileset::Current(); }
    static const std::uint8_t* Shown() { return video::VgaFrame; }
    static const std::uint8_t* Composed() { return video::VirtualScreen; }

    // What the three views of the current tile show in a frame.
    static Tile OneToOne(const std::uint8_t* frame) {
        return PictureAt(frame, editorscreen::OneToOneView.x, editorscreen::OneToOneView.y);
    }
    static Tile Centre(const std::uint8_t* frame) {
        return PictureAt(frame, editorscreen::PreviewCentre.x, editorscreen::PreviewCentre.y);
    }
    static bool ViewsShow(const std::uint8_t* frame, const Tile& t) {
        return GridAt(frame) == t && OneToOne(frame) == t && Centre(frame) == t;
    }

    // Keys typed while an operation ran, straight into the BIOS buffer.
    static void TypeAhead() {
        pc::input::PushKey('a');
        pc::input::PushKey(0x3C00);  // F2: reads as 0, then its scan code
        pc::input::PushKey('b');
    }
    static int KeysWaiting() {
        int n = 0;
        while (console::KeyAvailable()) {
            console::ReadKey();
            ++n;
        }
        return n;
    }
};

}  // namespace testing_support
