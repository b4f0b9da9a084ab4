// A long random session through the real editor: every key and mouse state
// a person could produce, in any order. Nothing may crash or hang, and every
// set that was saved on the way must be a whole set file.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "editor/editloop.h"
#include "editor/startup.h"
#include "tileset/tileset.h"
#include "screen/console.h"
#include "screen/editorscreen.h"
#include "screen/font.h"
#include "screen/video.h"
#include "tests/support/headless.h"

using testing_support::HeadlessPc;
using testing_support::RunUntilEnd;
using testing_support::TempDir;

namespace {

// Keys drawn more often where they open dialogs, so that the dialogs'
// own loops are soaked as much as the edit loop.
host::Script RandomSession(std::uint32_t seed, int keys) {
    std::mt19937 random(seed);
    const std::string plain = "GTEFMUDSXWC~><4862{}L+-YNyngtefmudsxwcl0123456789AZaz .;=!\r\b";
    const std::uint8_t extended[] = {0x3B, 0x3C, 0x47, 0x48, 0x4B, 0x4D, 0x50, 0x53, 0x43, 0x44, 0x2D, 0x73, 0x1B};
    // Places worth hitting: the grid, buttons, chooser, preview, dialog answers.
    using namespace editorscreen;
    const mouse::Rect hot[] = {{0, 0, 396, 199},       RotateButton.hit,   MirrorButton.hit,  FlipButton.hit,
                               {424, 102, 542, 161},   TransparentSwatch.hit, Chooser.hit,    SetNameField.hit,
                               LoadButton.hit,         SaveButton.hit,     FillButton.hit,    ExitButton.hit,
                               {476, 186, 512, 196},   {516, 186, 552, 197}, {0, 0, 639, 199}};
    host::Script script;
    for (int made = 0; made < keys;) {
        const int what = static_cast<int>(random() % 100);
        if (what < 55) {
            // Esc leaves the editor; keep it rare so that sessions run long.
            if (random() % 40 == 0) {
                script.Key(0x011B);
            } else {
                script.Char(plain[random() % plain.size()]);
            }
            ++made;
        } else if (what < 65) {
            script.Extended(extended[random() % sizeof extended]);
            ++made;
        } else {
            const auto& r = hot[random() % std::size(hot)];
            const int x = r.x1 + static_cast<int>(random() % (r.x2 - r.x1 + 1));
            const int y = r.y1 + static_cast<int>(random() % (r.y2 - r.y1 + 1));
            const std::uint16_t buttons = static_cast<std::uint16_t>(random() % 3 == 0 ? 0 : 1 + random() % 4);
            script.Mouse(x, y, buttons, 1 + static_cast<long>(random() % 6));
        }
    }
    return script;
}

}  // namespace

TEST(Soak, HundredThousandRandomKeysAndMouseStates) {
    TempDir dir;
    HeadlessPc pc(RandomSession(20261222, 100000));
    commandline::Options options;
    options.name = "soak";
    // Leaving the editor starts it again, until the session's keys run out.
    const int code = RunUntilEnd([&] {
        video::VideoInit();
        console::ConsoleInit();
        startup::StartUp(options);
        for (;;) editloop::EditLoop();
    });
    EXPECT_EQ(code, 255);  // the end of the script, never anything else
    tileset::ReleaseTileSet();
    font::FreeFont();
    int sets = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
        const std::string file = entry.path().filename().string();
        EXPECT_NE(file[0], '.') << "temporary file left behind: " << file;
        if (entry.path().extension() == ".set") {
            ++sets;
            EXPECT_EQ(std::filesystem::file_size(entry.path()), 8000u) << file;
        }
    }
    EXPECT_GT(sets, 0) << "the session never saved; the soak missed the save paths";
}
