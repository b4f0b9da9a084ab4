// Test support for the editor core: the real EditLoop (or the whole program)
// on a headless PC whose backend also reads every presented frame back as
// the user would: which question, result box or name edit was on the screen.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "editor/editloop.h"
#include "editor/startup.h"
#include "tileset/tileset.h"
#include "platform/host/headless.h"
#include "platform/host/options.h"
#include "platform/host/closing.h"
#include "platform/pc/input.h"
#include "platform/pc/install.h"
#include "platform/pc/pc.h"
#include "platform/host/script.h"
#include "screen/console.h"
#include "screen/editorscreen.h"
#include "screen/font.h"
#include "screen/mouse.h"
#include "screen/video.h"
#include "tests/support/files.h"
#include "tests/support/headless.h"
#include "tests/support/tiles.h"

namespace testing_support {

using tileset::Tile;

inline std::uint8_t At(const std::uint8_t* frame, int x, int y) { return frame[y * pc::FrameWidth + x]; }

// The text that DrawText left at (x, y) in base colour `base` on the
// background colour: `count` character cells of 8 pixels, each compared
// with the glyphs of the program's font; '?' for a cell that shows none.
inline std::string TextAt(const std::uint8_t* frame, int x, int y, std::uint8_t base, int count,
                          std::uint8_t background = 253) {
    std::string text;
    for (int k = 0; k < count; ++k) {
        char found = '?';
        for (int code = 32; code <= 126 && found == '?'; ++code) {
            const std::uint8_t* glyph = font::BuiltInFont.data() + (code - 32) * font::GlyphBytes;
            bool same = true;
            for (int col = 0; col < 7 && same; ++col)
                for (int row = 0; row < 9 && same; ++row) {
                    const std::uint8_t g = glyph[col * 9 + row];
                    const std::uint8_t want = g == 0 ? background : static_cast<std::uint8_t>(base + g - 1);
                    same = At(frame, x + 8 * k + col, y + row) == want;
                }
            if (same) found = static_cast<char>(code);
        }
        text.push_back(found);
    }
    return text;
}

inline std::string TrimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Where the name editor's cursor bar stands: the number of characters before it, or -1.
inline int NameCursorAt(const std::uint8_t* frame) {
    for (int n = 0; n <= 8; ++n) {
        const int x0 = 227 + 8 * n;
        if (At(frame, x0, 6) == 250 && At(frame, x0 + 1, 6) == 246 && At(frame, x0 + 2, 6) == 250 &&
            At(frame, x0, 2) == 246 && At(frame, x0 + 1, 2) == 250)
            return n;
    }
    return -1;
}

// What the dialog line and the name field of a frame show, as one word:
// "ask:<label>" for a question, "box:<text>" for a success message,
// "err:<text>" for a failure message, "name:<text>" while the name is
// edited; empty when none of them is up.
inline std::string DialogOf(const std::uint8_t* frame) {
    // The field sunken with the cursor in it: the name is being edited (a
    // pressed field has no cursor).
    if (At(frame, 225, 1) == 251) {
        const int n = NameCursorAt(frame);
        if (n >= 0) return "name:" + TextAt(frame, 226, 2, 241, n);
    }
    if (At(frame, 201, 186) != 251) return "";  // no sunken dialog line
    if (TextAt(frame, 245, 188, 241, 1) == "Y" && TextAt(frame, 265, 188, 241, 1) == "N")
        return "ask:" + TrimRight(TextAt(frame, 203, 188, 246, 4));
    if (At(frame, 202, 187) == 255) return "err:" + TrimRight(TextAt(frame, 203, 188, 241, 10, 255));
    return "box:" + TrimRight(TextAt(frame, 203, 188, 246, 10));
}

// A headless backend that keeps a log of the dialogs it was given to show.
// Its clock runs fast (more than a display refresh per look), so that every
// changed frame is presented at the next call of the PC: nothing that the
// program shows, however briefly, escapes the log.
struct Recording {
    host::HeadlessRecord record;
    std::vector<std::string> log;
    std::string lastDialog;
    std::function<void(std::uint8_t*)> onPresent;  // may change the visible frame
    std::string title;                             // the window's title as last given
};

struct RecordingBackend final : pc::Backend {
    Recording* rec;
    std::unique_ptr<pc::Backend> inner;
    std::uint64_t now = 0;
    explicit RecordingBackend(Recording* r) : rec(r), inner(host::MakeHeadlessBackend(&r->record)) {}

    void GraphicsMode(bool on) override { inner->GraphicsMode(on); }
    void Present(const pc::Picture& picture) override {
        inner->Present(picture);
        const std::string dialog = DialogOf(picture.frame);
        if (dialog != rec->lastDialog && !dialog.empty()) rec->log.push_back(dialog);
        rec->lastDialog = dialog;
        if (rec->onPresent) rec->onPresent(pc::VideoMemory());
    }
    void Pump() override {}
    void Idle(std::uint32_t maxMicros) override { now += maxMicros < 1000 ? maxMicros : 1000; }
    bool CanDeliverKeys() override { return false; }
    std::uint64_t Microseconds() override { return now += 15000; }
    void Sleep(std::uint32_t ms) override { now += std::uint64_t{ms} * 1000; }
    void Tone(std::uint16_t hz) override { inner->Tone(hz); }
    void ConsoleWrite(std::string_view text) override { inner->ConsoleWrite(text); }
    void ConsoleColour(std::uint8_t colour) override { inner->ConsoleColour(colour); }
    void ConsoleClear() override { inner->ConsoleClear(); }
    void Title(std::string_view title) override { rec->title = title; }
};

// Input for a run: keys and mouse states in order. The mouse rests at a
// place of the panel where no region lies until a step moves it.
struct Input {
    static constexpr int QuietX = 420, QuietY = 90;
    host::Script script;
    int x = QuietX, y = QuietY;

    Input& Key(char c) { return script.Char(c), *this; }
    Input& Keys(const std::string& text) { return script.Text(text), *this; }
    Input& Ext(std::uint8_t scan) { return script.Extended(scan), *this; }
    Input& Entry(std::uint16_t entry) { return script.Key(entry), *this; }
    // The button held at (x, y) for `polls` polls of the driver.
    Input& Hold(int mx, int my, long polls = 1) { return Mouse(mx, my, 1, polls); }
    Input& Move(int mx, int my, long polls = 1) { return Mouse(mx, my, 0, polls); }
    Input& Click(int mx, int my, long hold = 3) { return Hold(mx, my, hold).Move(mx, my, 1); }
    // Pressed at (x, y), moved off to the quiet place with the button still
    // held, and released there.
    Input& SlideOff(int mx, int my) { return Hold(mx, my, 40).Hold(QuietX, QuietY, 40).Move(QuietX, QuietY, 1); }
    // A key enters the buffer when a pass finds it empty and is read in the
    // next pass; both passes poll the mouse once before they act on the key.
    // Two polls at rest keep a mouse step that follows a key for whatever the
    // key opens (a question, a result box) instead of the pass that types it.
    Input& Mouse(int mx, int my, std::uint16_t buttons, long polls) {
        if (!script.steps.empty() && script.steps.back().isKey) script.Mouse(x, y, 0, 2);
        x = mx, y = my;
        return script.Mouse(mx, my, buttons, polls), *this;
    }
    // A mouse step right after a key, without the rest: for a key and a
    // click that a dialog takes in the same pass.
    Input& MoveAtOnce(int mx, int my, long polls) {
        x = mx, y = my;
        return script.Mouse(mx, my, 0, polls), *this;
    }
    Input& Then(const Input& more) {
        for (const auto& step : more.script.steps) script.steps.push_back(step);
        x = more.x, y = more.y;
        return *this;
    }
};

// Centres of the hit regions, mouse coordinates.
namespace at {
constexpr int X(const editorscreen::Control& c) { return (c.hit.x1 + c.hit.x2) / 2; }
constexpr int Y(const editorscreen::Control& c) { return (c.hit.y1 + c.hit.y2) / 2; }
constexpr std::array<int, 9> NeighbourX = {0, X(editorscreen::Neighbour(1)), X(editorscreen::Neighbour(2)),
                                           X(editorscreen::Neighbour(3)), X(editorscreen::Neighbour(4)),
                                           X(editorscreen::Neighbour(5)), X(editorscreen::Neighbour(6)),
                                           X(editorscreen::Neighbour(7)), X(editorscreen::Neighbour(8))};
constexpr std::array<int, 9> NeighbourY = {0, Y(editorscreen::Neighbour(1)), Y(editorscreen::Neighbour(2)),
                                           Y(editorscreen::Neighbour(3)), Y(editorscreen::Neighbour(4)),
                                           Y(editorscreen::Neighbour(5)), Y(editorscreen::Neighbour(6)),
                                           Y(editorscreen::Neighbour(7)), Y(editorscreen::Neighbour(8))};
constexpr int YesX = 494, YesY = 191, NoX = 534, NoY = 191;
// Grid cell (c, r) with c, r >= 1 at its middle.
constexpr int CellX(int c) { return c == 0 ? 8 : 20 * c + 7; }
constexpr int CellY(int r) { return r == 0 ? 4 : 10 * r + 3; }
}  // namespace at

inline Bytes SetBytes(unsigned seed) {
    Bytes b;
    for (int t = 0; t < tileset::TileCount; ++t) {
        const Tile tile = Pattern(seed * 100 + static_cast<unsigned>(t));
        b.insert(b.end(), tile.begin(), tile.end());
    }
    return b;
}

inline Bytes Memory() {
    Bytes b;
    for (const auto* tile : tileset::TileSet) b.insert(b.end(), tile->begin(), tile->end());
    return b;
}

// The grid, the 1:1 view and the preview's centre all show the tile.
inline bool ViewsShow(const std::uint8_t* frame, const Tile& t) {
    return GridAt(frame) == t && PictureAt(frame, 203, 3) == t && PictureAt(frame, 233, 123) == t;
}

inline Tile NeighbourPicture(const std::uint8_t* frame, int n) {
    return PictureAt(frame, editorscreen::NeighbourOrigin[n].x, editorscreen::NeighbourOrigin[n].y);
}

// The editor in graphics mode, as StartUp leaves it, in a fresh folder that
// holds the font file; Run starts the real EditLoop with the input. The
// termination chain is emptied, so that a run ended by the exhausted script
// (exit code 255) leaves the VirtualScreen to be looked at.
struct EditorFixture : ::testing::Test {
    TempDir dir;
    Recording rec;

    void SetUp() override {
        std::filesystem::copy_file(std::string(TEST_BINARY_DIR) + "/KW7X9.Fnt", dir.File("KW7X9.Fnt"));
        InstallPc(std::make_unique<RecordingBackend>(&rec), host::Script::Open());
        pc::SetCloseMeans(pc::CloseMeans::Request);
        video::VideoInit();
        pc::SetExitProc(nullptr);
        font::LoadFont();
        tileset::AllocateTileSet();
        tileset::SetName = "Tiles";
        video::SetVideoMode(0x13);
    }
    void TearDown() override {
        tileset::ReleaseTileSet();
        font::FreeFont();
        video::VideoExit();
        rec.onPresent = nullptr;
    }

    // -1 when the loop returned (the user left), 255 when the input ran out.
    int Run(const Input& input) {
        rec.log.clear();
        rec.lastDialog.clear();
        pc::AppendScript(input.script, true);
        return RunUntilEnd([] { editloop::EditLoop(); });
    }
    // Lets the operations be called directly after a run whose input ended.
    static void ReopenInput() { pc::AppendScript(host::Script{}, false); }

    static const std::uint8_t* Shown() { return pc::VideoMemory(); }
    static Tile& Current() { return tileset::Current(); }
    static void SetTile(int t, const Tile& pixels) { *tileset::TileSet[t] = pixels; }

    // The driver's position now, mouse coordinates.
    static void MousePosition(int& x, int& y) {
        pc::MouseRegs regs;
        regs.ax = 3;
        pc::MouseInterrupt(regs);
        x = regs.cx;
        y = regs.dx;
    }
};

using Log = std::vector<std::string>;

// The whole program, in-process on the recording backend, in a fresh folder
// that holds the font.
struct ProgramTest : ::testing::Test {
    TempDir dir;
    Recording rec;
    int code = -1;

    void SetUp() override {
        std::filesystem::copy_file(std::string(TEST_BINARY_DIR) + "/KW7X9.Fnt", dir.File("KW7X9.Fnt"));
    }
    void TearDown() override {
        // A run that did not reach ShutDown leaves the tiles and the font.
        if (code == 255) {
            tileset::ReleaseTileSet();
            font::FreeFont();
        }
        rec.onPresent = nullptr;
    }
    // The whole program with the arguments after its name.
    int Run(std::vector<std::string> args, const Input& input) {
        rec.log.clear();
        rec.lastDialog.clear();
        rec.record = host::HeadlessRecord{};
        InstallPc(std::make_unique<RecordingBackend>(&rec), input.script);
        pc::SetCloseMeans(pc::CloseMeans::Request);
        args.insert(args.begin(), "tiledit");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        commandline::Options options;
        EXPECT_EQ(commandline::Parse(static_cast<int>(args.size()), argv.data(), options), host::options::Run);
        code = RunUntilEnd([&] { startup::RunTiledit(options); });
        return code;
    }
    std::set<std::string> Files() const {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path)) names.insert(e.path().filename().string());
        return names;
    }
};

}  // namespace testing_support
