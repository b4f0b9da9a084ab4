// tiledit --palette: the editor screen in a game's colours. The file's
// entries 1..240 take the place of the tile and chooser colours, the
// background and the interface ramps stay the editor's, and whatever reads
// colours back through the DAC (the smoothing's nearest colour) works in the
// file's colours.
#include <fstream>
#include <string>

#include "editor/commandline.h"
#include "platform/host/options.h"
#include "screen/editorpalette.h"
#include "screen/editorscreen.h"
#include "tests/support/editor_run.h"
#include "tileops/nearest.h"

namespace {

using namespace testing_support;
using editorpalette::Rgb;

struct GamePaletteTest : EditorFixture {
    // Reads the file as tiledit's main does and gives its colours to the screen.
    void UsePalette(const std::string& text) {
        const std::string name = dir.File("game.gpl");
        std::ofstream(name, std::ios::binary) << text;
        commandline::Options options;
        options.palette = name;
        ASSERT_EQ(commandline::ReadPalette(options), host::options::Run);
        ASSERT_TRUE(options.gameColours.has_value());
        editorscreen::UseGameColours(*options.gameColours);
    }
    static Rgb Dac(int entry) {
        Rgb c;
        video::GetPal(static_cast<std::uint8_t>(entry), c.red, c.green, c.blue);
        return c;
    }
    static Tile Filled(std::uint8_t colour) {
        Tile t;
        t.fill(colour);
        return t;
    }
};

// A colour for each entry that no other entry has.
Rgb FileColour(int e) {
    return {static_cast<std::uint8_t>(e % 64), static_cast<std::uint8_t>(e / 4), static_cast<std::uint8_t>(63 - e % 64)};
}

std::string GimpPalette(int entries) {
    std::string text = "GIMP Palette\n";
    for (int e = 0; e < entries; ++e) {
        const Rgb c = FileColour(e);
        text += std::to_string(4 * c.red) + " " + std::to_string(4 * c.green) + " " + std::to_string(4 * c.blue) + "\n";
    }
    return text;
}

TEST_F(GamePaletteTest, TheDacHoldsTheFilesColoursAndTheEditorsRamps) {
    UsePalette(GimpPalette(200));
    SetTile(0, Filled(5));
    EXPECT_EQ(Run(Input().Key('{')), 255);
    EXPECT_EQ(Dac(0), Rgb{}) << "the background stays black";
    for (int e = 1; e <= 255; ++e) {
        const Rgb want = e < 200 ? FileColour(e) : e <= 240 ? Rgb{} : editorpalette::EditorPalette[e];
        EXPECT_EQ(Dac(e), want) << "entry " << e;
    }
    // A brighten stays an index step, now onto the file's next colour.
    EXPECT_EQ(Current(), Filled(6));
    EXPECT_TRUE(ViewsShow(Shown(), Filled(6)));
    EXPECT_EQ(Dac(6), FileColour(6));
}

TEST_F(GamePaletteTest, SmoothingFindsTheNearestOfTheFilesColours) {
    // Entry 1 a light grey; of the chooser's colours only 70 is not black.
    std::string text = "GIMP Palette\n0 0 0\n240 240 240\n";
    for (int e = 2; e < 256; ++e) text += e == 70 ? "160 160 160\n" : "0 0 0\n";
    UsePalette(text);
    const Rgb editorOne = editorpalette::EditorPalette[1];
    ASSERT_NE(nearest::NearestOf([&](std::uint8_t e) {
                  const Rgb& p = editorpalette::EditorPalette[e];
                  return nearest::Distance(editorOne.red, editorOne.green, editorOne.blue, p.red, p.green, p.blue);
              }),
              70)
        << "in the editor's own colours the result would be 70 too: a weak case";
    SetTile(0, Filled(1));
    EXPECT_EQ(Run(Input().Ext(0x3B)), 255);  // F1
    EXPECT_EQ(Current(), Filled(70));
}

TEST_F(GamePaletteTest, AShortFileLeavesTheRestBlackAndTheCyclingKeepsItsRotation) {
    UsePalette(GimpPalette(180));
    EXPECT_EQ(Run(Input().Key('~').Key(' ')), 255);
    for (int e = 180; e <= 240; ++e) EXPECT_EQ(Dac(e), e == 180 ? FileColour(179) : Rgb{}) << "entry " << e;
    EXPECT_EQ(Dac(179), Rgb{}) << "entry 188, black, moved round to 179";
    for (int e = 1; e < 179; ++e) EXPECT_EQ(Dac(e), FileColour(e)) << "entry " << e;
}

TEST(GamePaletteFile, ABadFileIsOneLineAndTheMisusedCode) {
    TempDir dir;
    std::ofstream(dir.File("bad.gpl"), std::ios::binary) << "GIMP Palette\n1 2\n";
    for (const std::string& name : {dir.File("bad.gpl"), dir.File("missing.gpl")}) {
        commandline::Options options;
        options.palette = name;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(commandline::ReadPalette(options), host::options::Misused) << name;
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.rfind("tiledit: " + name + ": ", 0), 0u) << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
        EXPECT_FALSE(options.gameColours.has_value());
    }
    commandline::Options none;
    EXPECT_EQ(commandline::ReadPalette(none), host::options::Run);
    EXPECT_FALSE(none.gameColours.has_value());
}

}  // namespace
