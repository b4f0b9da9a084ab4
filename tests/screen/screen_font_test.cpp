// The font module: loading "KW7X9.Fnt" with the built-in font behind it,
// and the shading and placement arithmetic of DrawText.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/host/files.h"
#include "platform/pc/pc.h"
#include "platform/pc/testhooks.h"
#include "screen/font.h"
#include "screen/video.h"
#include "tests/support/files.h"
#include "tests/support/headless.h"

namespace {

using testing_support::HeadlessPc;
using testing_support::RunUntilEnd;
using testing_support::TempDir;
using testing_support::WriteFile;

// Byte i is (i * 13 + 200) mod 256, so the run starts 200, 213, 226, 239, 252, 9. It depends on i
// alone, so a shorter pattern is a prefix of a longer one, and it repeats only after 256 bytes, so
// data loaded at a shifted offset rarely matches.
std::vector<std::uint8_t> Pattern(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + 200);
    return bytes;
}

struct LoadFontTest : ::testing::Test {
    HeadlessPc pc;
    TempDir dir;
    std::string errors;
    // Standard error is captured around the one call, so errors holds just what LoadFont wrote
    // there; each call replaces the text of the one before.
    void Load() {
        ::testing::internal::CaptureStderr();
        font::LoadFont();
        errors = ::testing::internal::GetCapturedStderr();
    }
    // The table test already frees the font after its last case, so FreeFont also has to accept a
    // second call in a row.
    void TearDown() override { font::FreeFont(); }
    // Copies the font out. FontData must point at a loaded font, so call this after Load and
    // before FreeFont.
    std::vector<std::uint8_t> Loaded() const { return {font::FontData, font::FontData + font::FontBytes}; }
};

TEST_F(LoadFontTest, WholeFileIsTakenUnchangedAndSilently) {
    const auto bytes = Pattern(font::FontBytes);
    WriteFile(font::FontFileName, bytes);
    Load();
    EXPECT_EQ(Loaded(), bytes);
    EXPECT_EQ(errors, "");
}

TEST_F(LoadFontTest, LongerFileIsReadOnlyToItsFirst5985Bytes) {
    auto bytes = Pattern(font::FontBytes + 100);
    WriteFile(font::FontFileName, bytes);
    Load();
    // Cut to the expected 5985 bytes only after the longer file has been written.
    bytes.resize(font::FontBytes);
    EXPECT_EQ(Loaded(), bytes);
    EXPECT_EQ(errors, "");
}

// A font name that is not a regular file is the missing font: a FIFO
// without a writer would hold the start-up for ever.
TEST_F(LoadFontTest, MissingOrShortFileIsFilledFromTheBuiltInFontWithOneLine) {
    enum class Kind { Missing, File, Fifo, Folder };
    struct Case {
        Kind kind;
        std::size_t size;
        const char* says;  // nothing is said when there is no file at all
    };
    const Case cases[] = {
        {Kind::Missing, 0, ""},
        {Kind::File, 0, "tiledit: the font file KW7X9.Fnt is too short (0 of 5985 bytes); using the built-in font\n"},
        {Kind::File, 100,
         "tiledit: the font file KW7X9.Fnt is too short (100 of 5985 bytes); using the built-in font for the rest\n"},
        {Kind::File, 5984,
         "tiledit: the font file KW7X9.Fnt is too short (5984 of 5985 bytes); using the built-in font for the rest\n"},
        {Kind::Fifo, 0, "tiledit: the font file KW7X9.Fnt is not a regular file; using the built-in font\n"},
        {Kind::Folder, 0, "tiledit: the font file KW7X9.Fnt is not a regular file; using the built-in font\n"},
    };
    for (const Case& c : cases) {
        // Every case uses the same name, so the previous file, FIFO or folder has to go first;
        // mkfifo fails on a name that exists. Removing a name that isn't there is no error.
        std::filesystem::remove(font::FontFileName);
        const auto bytes = Pattern(c.size);
        if (c.kind == Kind::File) WriteFile(font::FontFileName, bytes);
        if (c.kind == Kind::Fifo) {
            ASSERT_EQ(mkfifo(font::FontFileName, 0644), 0);
        }
        if (c.kind == Kind::Folder) std::filesystem::create_directory(font::FontFileName);
        Load();
        // The expected font is the built-in one with the file's bytes laid over its start. With
        // 100 bytes, offsets 0 to 99 come from the file and 100 to 5984 stay built-in; with size 0
        // nothing is overlaid.
        std::vector<std::uint8_t> expected(font::BuiltInFont.begin(), font::BuiltInFont.end());
        std::copy(bytes.begin(), bytes.end(), expected.begin());
        EXPECT_EQ(Loaded(), expected) << c.size;
        EXPECT_EQ(errors, c.says);
        EXPECT_EQ(pc.record.console, "") << "the text console is the program's, not the loader's";
        font::FreeFont();
    }
}

TEST_F(LoadFontTest, FileThatCannotBeOpenedIsNamedWithTheReason) {
    WriteFile(font::FontFileName, Pattern(font::FontBytes));
    // The file itself is complete, so only the injected open error can lead to the built-in font
    // here.
    host::files::InjectFault(host::files::Op::Open, EACCES);
    Load();
    host::files::ClearFaults();
    EXPECT_EQ(Loaded(), std::vector<std::uint8_t>(font::BuiltInFont.begin(), font::BuiltInFont.end()));
    EXPECT_EQ(errors, "tiledit: the font file KW7X9.Fnt could not be read (Permission denied); using the built-in font\n");
}

TEST(LoadFontMemory, NoMemoryIsFatalStop203) {
    HeadlessPc pc;
    pc::FailAllocation(0);
    EXPECT_EQ(RunUntilEnd([] { font::LoadFont(); }), 203);
}

// The shipped file and the built-in copy come from the same glyph rows; the
// glyphs stay in the five entries of a text ramp, space is empty and every
// other printable code has ink.
TEST(ShippedFont, MatchesTheBuiltInFontAndStaysInItsRamp) {
    std::ifstream in(std::string(TEST_BINARY_DIR) + "/KW7X9.Fnt", std::ios::binary);
    ASSERT_TRUE(in);
    std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // This must stop the test on a mismatch: the std::equal below goes by the file's length alone,
    // so a longer file would run past the built-in font and a shorter one could pass as a mere
    // prefix.
    ASSERT_EQ(file.size(), font::FontBytes);
    EXPECT_TRUE(std::equal(file.begin(), file.end(), font::BuiltInFont.begin()));
    for (int code = 32; code <= 126; ++code) {
        // Glyphs lie in code order from 32, 63 bytes each: 'A' (65) starts at 33 * 63 = 2079, and
        // the 95 codes fill 5985 bytes.
        const auto* glyph = font::BuiltInFont.data() + (code - 32) * font::GlyphBytes;
        const bool ink = std::any_of(glyph, glyph + font::GlyphBytes, [](std::uint8_t v) { return v != 0; });
        EXPECT_EQ(ink, code != 32) << code;
        EXPECT_TRUE(std::all_of(glyph, glyph + font::GlyphBytes, [](std::uint8_t v) { return v <= 5; })) << code;
    }
}

// DrawText with glyphs of the test's own making.
struct DrawTextTest : ::testing::Test {
    HeadlessPc pc;
    // Starts all zero, so a character that a test doesn't set has no ink.
    std::array<std::uint8_t, font::FontBytes> glyphs{};
    void SetUp() override {
        video::VideoInit();
        font::FontData = glyphs.data();
    }
    void TearDown() override {
        // FontData points into this fixture's own array, so it is reset before the array goes, and
        // FreeFont is not used on it.
        font::FontData = nullptr;
        video::VideoExit();
    }
    // Columns are stored one after another, nine rows each: ('B', 2, 5) lands at 34 * 63 + 2 * 9 +
    // 5 = 2165. Nothing is range-checked; keep code in 32..126, col in 0..6 and row in 0..8.
    void SetGlyph(char code, int col, int row, std::uint8_t value) {
        glyphs[(code - 32) * font::GlyphBytes + col * 9 + row] = value;
    }
    std::uint8_t At(int x, int y) const { return video::VirtualScreen[y * 320 + x]; }
    // Takes the whole block, including the spare byte behind the 64000 visible ones.
    std::vector<std::uint8_t> Screen() const {
        return {video::VirtualScreen, video::VirtualScreen + video::VirtualScreenBytes};
    }
};

TEST_F(DrawTextTest, GlyphValuesCountFromTheBaseModulo256) {
    SetGlyph('A', 0, 0, 1);
    SetGlyph('A', 1, 0, 5);
    SetGlyph('A', 2, 0, 10);
    struct Case {
        std::uint8_t base;
        std::uint8_t one, five, ten;
    };
    // A glyph value v is drawn as base + v - 1 in eight bits: base 250 with value 10 gives 259,
    // which wraps to 3.
    const Case cases[] = {{241, 241, 245, 250}, {246, 246, 250, 255}, {250, 250, 254, 3}};
    for (const Case& c : cases) {
        font::DrawText(100, 50, c.base, "A");
        EXPECT_EQ(At(100, 50), c.one) << int(c.base);
        EXPECT_EQ(At(101, 50), c.five) << int(c.base);
        EXPECT_EQ(At(102, 50), c.ten) << int(c.base);
    }
}

TEST_F(DrawTextTest, GlyphBytesAreStoredColumnByColumn) {
    SetGlyph('B', 2, 5, 1);  // byte 2 * 9 + 5
    SetGlyph('B', 6, 8, 2);  // the glyph's last byte, bottom right
    // Written by raw index, so the storage order is checked apart from SetGlyph's own arithmetic.
    glyphs[('B' - 32) * font::GlyphBytes + 1] = 3;  // column 0, row 1
    // The background of 200 differs from the inks 100 to 102, so the count below finds every pixel
    // left alone.
    std::memset(video::VirtualScreen, 200, 64000);
    font::DrawText(10, 20, 100, "B");
    EXPECT_EQ(At(12, 25), 100);
    EXPECT_EQ(At(16, 28), 101);
    EXPECT_EQ(At(10, 21), 102);
    // Zero bytes are transparent.
    auto screen = Screen();
    EXPECT_EQ(std::count(screen.begin(), screen.begin() + 64000, 200), 64000 - 3);
}

TEST_F(DrawTextTest, CharactersAdvanceEightPixelsAndUnknownCodesDrawNothing) {
    // A solid glyph for 'X' shows exactly the columns each character covers.
    for (int col = 0; col < 7; ++col)
        for (int row = 0; row < 9; ++row) SetGlyph('X', col, row, 1);
    font::DrawText(20, 30, 9, std::string("X\x7f" "X\x1fX\xe9X"));
    const int inked[] = {20, 36, 52, 68};  // characters 0, 2, 4 and 6 of 7
    for (int x = 0; x < 320; ++x) {
        bool expected = false;
        // Each glyph inks seven columns and the eighth stays empty: the first X covers 20 to 26,
        // and 27 is the gap.
        for (int start : inked) expected = expected || (x >= start && x <= start + 6);
        EXPECT_EQ(At(x, 30) == 9, expected) << x;
        EXPECT_EQ(At(x, 38) == 9, expected) << x;
    }
    EXPECT_EQ(At(20, 29), 0);
    EXPECT_EQ(At(20, 39), 0);

    // Forty characters from x = 0 end in column 318.
    video::ClearVirtualScreen();
    // The last character starts at 39 * 8 = 312 and its ink ends at 318, leaving 319 as its gap
    // column.
    font::DrawText(0, 100, 9, std::string(40, 'X'));
    for (int y = 100; y <= 108; ++y) {
        EXPECT_EQ(At(318, y), 9) << y;
        EXPECT_EQ(At(319, y), 0) << y;
    }
}

TEST_F(DrawTextTest, EmptyTextAndSpacesTouchNothing) {
    // Neighbouring bytes differ, so a run of a single colour written anywhere would show up in the
    // comparison.
    for (std::size_t i = 0; i < video::VirtualScreenBytes; ++i) video::VirtualScreen[i] = static_cast<std::uint8_t>(i);
    const auto before = Screen();
    font::DrawText(5, 5, 246, "");
    font::DrawText(5, 5, 246, "   ");
    EXPECT_EQ(Screen(), before);
}

}  // namespace
