// The palette files in memory: each kind written and read back, what the
// content says the kind is, and damaged files refused in one line.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "palettefile/palettefile.h"
#include "platform/host/files.h"
#include "screen/editorpalette.h"

namespace {

using palettefile::Kind;
using palettefile::Palette;
using Bytes = std::vector<std::uint8_t>;

Bytes Of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// `count` entries of every 6-bit value spread over them, with names.
Palette Sample(int count, unsigned seed) {
    Palette p;
    std::mt19937 random(seed);
    for (int e = 0; e < count; ++e) {
        p.vga[e] = {static_cast<std::uint8_t>(e % 64), static_cast<std::uint8_t>(random() % 64),
                    static_cast<std::uint8_t>(63 - e % 64)};
        p.names[e] = "colour " + std::to_string(e);
    }
    p.count = count;
    p.title = "Sunset";
    p.comments = {" painted by hand", ""};
    return p;
}

bool Read(const Bytes& bytes, const std::string& inFormat, Palette& out, Kind& kind, std::string& why) {
    return palettefile::Parse(bytes.data(), bytes.size(), inFormat, out, kind, why);
}

struct Written {
    Kind kind;
    bool keepsCount, keepsNames, keepsTitle;
};
constexpr Written WrittenKinds[] = {
    {Kind::Gpl, true, true, true},       {Kind::Jasc, true, false, false}, {Kind::Act, true, false, false},
    {Kind::Vga, false, false, false},    {Kind::Raw, false, false, false}, {Kind::PaintNet, true, false, true},
    {Kind::Hex, true, false, false},     {Kind::Png, false, false, false},
};

TEST(PaletteFiles, EachKindIsReadBackAsWritten) {
    for (const Written& w : WrittenKinds)
        for (const int count : {256, 16, 1}) {
            const Palette p = Sample(count, static_cast<unsigned>(count));
            const std::string what = std::string(palettefile::KindName(w.kind)) + " of " + std::to_string(count);
            Bytes bytes;
            std::string why;
            ASSERT_TRUE(palettefile::Encode(p, w.kind, bytes, why)) << what << ": " << why;
            Palette back;
            Kind kind{};
            // The raw kinds hold nothing that tells the depth: named, as palconv's users name them.
            const bool raw = w.kind == Kind::Vga || w.kind == Kind::Raw;
            ASSERT_TRUE(Read(bytes, raw ? palettefile::KindName(w.kind) : "", back, kind, why)) << what << ": " << why;
            EXPECT_EQ(kind, w.kind) << what;
            EXPECT_EQ(back.count, w.keepsCount ? count : 256) << what;
            for (int e = 0; e < 256; ++e) {
                const std::array<std::uint8_t, 3> black{};
                EXPECT_EQ(back.vga[e], e < count ? p.vga[e] : black) << what << ", entry " << e;
                EXPECT_EQ(back.names[e], w.keepsNames && e < count ? p.names[e] : "") << what << ", entry " << e;
            }
            EXPECT_EQ(back.title, w.keepsTitle ? p.title : "") << what;
            EXPECT_EQ(back.comments, w.keepsTitle ? p.comments : std::vector<std::string>{}) << what;
        }
}

TEST(PaletteFiles, TheEditorsColoursAreTheScreensOwn) {
    Palette p;
    std::string why;
    ASSERT_TRUE(palettefile::Load("editor", "", p, why)) << why;
    EXPECT_EQ(p.count, 256);
    for (int e = 0; e < 256; ++e) {
        const auto& c = editorpalette::EditorPalette[e];
        EXPECT_EQ(p.vga[e], (std::array<std::uint8_t, 3>{c.red, c.green, c.blue})) << e;
    }
}

Bytes Repeated(std::uint8_t value, std::size_t size) { return Bytes(size, value); }

Bytes Pcx() {
    Bytes pcx(128, 0);
    pcx[0] = 10, pcx[1] = 5, pcx[2] = 1, pcx[3] = 8, pcx[65] = 1;
    pcx.push_back(0xc1), pcx.push_back(7);  // one run of one pixel
    pcx.push_back(12);
    for (int i = 0; i < 768; ++i) pcx.push_back(static_cast<std::uint8_t>(i));
    return pcx;
}

Bytes Btm(std::uint8_t paletteValue) {
    Bytes btm(palettefile::BtmFileBytes, 200);
    std::fill(btm.begin(), btm.begin() + 768, paletteValue);
    return btm;
}

Bytes Swatch() {
    Bytes png;
    std::string why;
    palettefile::Encode(Sample(256, 1), Kind::Png, png, why);
    return png;
}

TEST(PaletteFiles, TheKindIsFoundFromTheContent) {
    Bytes dark = Repeated(63, 768), bright = Repeated(63, 768);
    bright[767] = 64;
    Bytes pcxLike = Repeated(0, 768);
    pcxLike[0] = 10, pcxLike[1] = 5, pcxLike[2] = 1;
    Bytes act = Repeated(200, 772);
    act[768] = 0, act[769] = 3;
    // A CRLF hex list of exactly 768 bytes, every byte below 64: the text decides.
    std::string hexText;
    for (int i = 0; i < 96; ++i) hexText += "000000\r\n";
    struct Case {
        const char* name;
        Bytes bytes;
        Kind kind;
        int count;
        std::uint8_t red0;
    } cases[] = {
        {"gpl", Of("GIMP Palette\nName: x\n255 0 0\tred\n"), Kind::Gpl, 1, 63},
        {"gpl with a BOM and CRLF", Of("\xEF\xBB\xBFGIMP Palette\r\n252 0 0\r\n0 4 0\r\n"), Kind::Gpl, 2, 63},
        {"gpl with alpha", Of("GIMP Palette\nChannels: RGBA\n#\n 40   0   0 255\tUntitled\n0 0 0 0\n"), Kind::Gpl, 2, 10},
        {"jasc", Of("JASC-PAL\r\n0100\r\n1\r\n128 0 0\r\n"), Kind::Jasc, 1, 32},
        {"act with its count", act, Kind::Act, 3, 50},
        {"768 bytes up to 63", dark, Kind::Vga, 256, 63},
        {"768 bytes that begin as a PCX header", pcxLike, Kind::Vga, 256, 10},
        {"768 bytes, one of 64", bright, Kind::Raw, 256, 15},
        {"paintnet", Of(";paint.net Palette File\nFF800000\n"), Kind::PaintNet, 1, 32},
        {"paintnet without comments", Of("ff800000\nFF000000\n"), Kind::PaintNet, 2, 32},
        {"hex", Of("800000\n#ffffff\n"), Kind::Hex, 2, 32},
        {"hex of 768 bytes", Of(hexText), Kind::Hex, 96, 0},
        {"png", Swatch(), Kind::Png, 256, 0},
        {"btm", Btm(40), Kind::Btm, 256, 40},
        {"pcx", Pcx(), Kind::Pcx, 256, 0},
    };
    for (const Case& c : cases) {
        Palette p;
        Kind kind{};
        std::string why;
        ASSERT_TRUE(Read(c.bytes, "", p, kind, why)) << c.name << ": " << why;
        EXPECT_EQ(kind, c.kind) << c.name;
        EXPECT_EQ(p.count, c.count) << c.name;
        EXPECT_EQ(p.vga[0][0], c.red0) << c.name;
    }
    // Where the content cannot tell, the name decides: dark 8-bit values.
    Palette p;
    Kind kind{};
    std::string why;
    ASSERT_TRUE(Read(dark, "raw", p, kind, why)) << why;
    EXPECT_EQ(kind, Kind::Raw);
    EXPECT_EQ(p.vga[0][0], 15);
    ASSERT_TRUE(Read(dark, "act", p, kind, why)) << why;
    EXPECT_EQ(p.vga[0][0], 15);
    ASSERT_TRUE(Read(Pcx(), "", p, kind, why));
    EXPECT_EQ(p.vga[1], (std::array<std::uint8_t, 3>{0, 1, 1})) << "bytes 3, 4, 5 of the PCX palette";
}

TEST(PaletteFiles, EveryEncodingOfTheSixBitLevelsComesBack) {
    for (int v = 0; v <= 63; ++v)
        for (const int wide : {4 * v, (v << 2) | (v >> 4), (v * 255 + 31) / 63}) {
            const std::string text = "GIMP Palette\n" + std::to_string(wide) + " 0 0\n";
            Palette p;
            Kind kind{};
            std::string why;
            ASSERT_TRUE(Read(Of(text), "", p, kind, why)) << why;
            EXPECT_EQ(p.vga[0][0], v) << wide;
        }
}

TEST(PaletteFiles, LineEndsAndAByteOrderMarkReadTheSame) {
    const std::vector<std::string> files = {
        "GIMP Palette\nName: n\n# c\n 10 20 30\tten\n40 50 60\n",
        "JASC-PAL\n0100\n2\n10 20 30\n40 50 60\n",
        ";paint.net Palette File\nFF0A141E\nFF28323C\n",
        "0a141e\n28323c\n",
    };
    for (const std::string& lf : files) {
        std::string crlf;
        for (const char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        Palette first;
        Kind kind{};
        std::string why;
        ASSERT_TRUE(Read(Of(lf), "", first, kind, why)) << lf << why;
        EXPECT_EQ(first.count, 2) << lf;
        EXPECT_EQ(first.vga[1], (std::array<std::uint8_t, 3>{10, 12, 15})) << lf;
        for (const std::string& other : {crlf, "\xEF\xBB\xBF" + lf, "\xEF\xBB\xBF" + crlf}) {
            Palette p;
            Kind otherKind{};
            ASSERT_TRUE(Read(Of(other), "", p, otherKind, why)) << other << why;
            EXPECT_EQ(otherKind, kind);
            EXPECT_EQ(p.vga, first.vga) << other;
            EXPECT_EQ(p.names, first.names) << other;
            EXPECT_EQ(p.title, first.title) << other;
            EXPECT_EQ(p.comments, first.comments) << other;
        }
    }
}

Bytes Lines(const std::string& head, int entries, const std::string& entry) {
    std::string text = head;
    for (int i = 0; i < entries; ++i) text += entry;
    return Of(text);
}

TEST(PaletteFiles, DamagedFilesAreRefusedInOneLine) {
    Bytes act0 = Repeated(0, 772), act257 = Repeated(0, 772), btm = Btm(0), pcx = Pcx();
    act257[768] = 1, act257[769] = 1;
    btm[100] = 64;
    pcx[pcx.size() - 769] = 0;
    Bytes bigVga = Repeated(0, 768);
    bigVga[5] = 64;
    const Bytes png = Swatch();
    const Bytes cutPng(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
    struct Case {
        const char* name;
        Bytes bytes;
        std::string inFormat;
        std::string reason;  // a part of it
    } cases[] = {
        {"empty", {}, "", "empty"},
        {"767 bytes", Repeated(1, 767), "", "not a palette file"},
        {"769 bytes", Repeated(1, 769), "", "not a palette file"},
        {"short raw", Repeated(1, 767), "raw", "767 bytes"},
        {"text without a header", Of("255 0 0\n"), "", "not a palette file"},
        {"gpl without entries", Of("GIMP Palette\nName: x\n# nothing\n"), "", "no palette entry"},
        {"gpl of 257", Lines("GIMP Palette\n", 257, "1 2 3\n"), "", "more than 256"},
        {"gpl with a word for a number", Of("GIMP Palette\n1 green 3\n"), "", "line 2: \"green\""},
        {"gpl of two numbers", Of("GIMP Palette\n1 2\n"), "", "line 2"},
        {"gpl value 256", Of("GIMP Palette\n1 256 3\n"), "", "\"256\" is not a value 0..255"},
        {"gpl value -1", Of("GIMP Palette\n1 -1 3\n"), "", "\"-1\""},
        {"gpl without its alpha", Of("GIMP Palette\nChannels: RGBA\n1 2 3\n"), "", "\"\" is not an alpha"},
        {"gpl of other channels", Of("GIMP Palette\nChannels: CMYK\n1 2 3 4\n"), "", "not RGB or RGBA"},
        {"jasc of 0", Of("JASC-PAL\n0100\n0\n"), "", "no palette entry"},
        {"jasc of 257", Lines("JASC-PAL\n0100\n257\n", 257, "1 2 3\n"), "", "more than 256"},
        {"jasc short", Of("JASC-PAL\n0100\n3\n1 2 3\n1 2 3\n"), "", "2 entries, not the 3"},
        {"jasc long", Of("JASC-PAL\n0100\n1\n1 2 3\n1 2 3\n"), "", "more entries than the 1"},
        {"jasc no version", Of("JASC-PAL\n3\n1 2 3\n"), "", "0100"},
        {"jasc count a word", Of("JASC-PAL\n0100\nmany\n"), "", "\"many\""},
        {"jasc text after", Of("JASC-PAL\n0100\n1\n1 2 3 x\n"), "", "\"x\""},
        {"paintnet of no entry", Of(";paint.net Palette File\n"), "", "no palette entry"},
        {"paintnet of 7 digits", Of(";x\nFF12345\n"), "paintnet", "\"FF12345\""},
        {"hex of a word", Of("zzzzzz\n"), "hex", "\"zzzzzz\""},
        {"hex of 257", Lines("", 257, "000000\n"), "", "more than 256"},
        {"act of count 0", act0, "", "count is 0"},
        {"act of count 257", act257, "", "count is 257"},
        {"vga named, a byte of 64", bigVga, "vga", "byte 5 is 64"},
        {"btm with a value of 64", btm, "", "byte 100 is 64"},
        {"pcx without a 256-colour palette", pcx, "pcx", "no 256-colour palette"},
        {"pcx of 16 colours", pcx, "", "no 256-colour palette"},
        {"cut png", cutPng, "", ""},
        {"gpl named for a jasc", Of("JASC-PAL\n0100\n1\n1 2 3\n"), "gpl", "as a GIMP palette"},
        {"unknown kind", Of("x"), "bmp", "not a kind"},
    };
    for (const Case& c : cases) {
        Palette p = Sample(3, 3);
        Kind kind{};
        std::string why;
        EXPECT_FALSE(Read(c.bytes, c.inFormat, p, kind, why)) << c.name;
        EXPECT_FALSE(why.empty()) << c.name;
        EXPECT_EQ(why.find('\n'), std::string::npos) << c.name << ": " << why;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
        EXPECT_EQ(p.count, 0) << c.name << ": nothing is kept of a refused file";
    }
}

TEST(PaletteFiles, ABtmTakesThePaletteAndKeepsItsPixels) {
    Bytes btm(palettefile::BtmFileBytes);
    for (std::size_t i = 0; i < btm.size(); ++i) btm[i] = static_cast<std::uint8_t>(i * 7);
    const Bytes before = btm;
    const Palette p = Sample(2, 9);
    std::string why;
    ASSERT_TRUE(palettefile::Encode(p, palettefile::Kind::Btm, btm, why)) << why;
    EXPECT_TRUE(std::equal(btm.begin() + 768, btm.end(), before.begin() + 768));
    EXPECT_TRUE(std::equal(p.vga[1].begin(), p.vga[1].end(), btm.begin() + 3));
    EXPECT_TRUE(std::all_of(btm.begin() + 6, btm.begin() + 768, [](std::uint8_t v) { return v == 0; }));
    Bytes shortBtm(100);
    EXPECT_FALSE(palettefile::Encode(p, palettefile::Kind::Btm, shortBtm, why));
}

// A folder of its own for a test's files, removed after it.
struct Folder {
    std::string path;
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "palettefile-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~Folder() { std::filesystem::remove_all(path); }
    std::string File(const std::string& name, const std::string& content) const {
        const std::string file = path + "/" + name;
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }
};

TEST(PaletteFiles, AFileBecomesTheColoursTilesAreShownIn) {
    Folder folder;
    const std::string two = folder.File("two.pal", "JASC-PAL\n0100\n2\n252 0 0\n0 0 8\n");
    editorpalette::Palette colours;
    colours.fill({9, 9, 9});
    std::string why;
    ASSERT_TRUE(palettefile::LoadColours(two, colours, why)) << why;
    EXPECT_EQ(colours[0], (editorpalette::Rgb{63, 0, 0}));
    EXPECT_EQ(colours[1], (editorpalette::Rgb{0, 0, 2}));
    for (int e = 2; e < 256; ++e) EXPECT_EQ(colours[e], editorpalette::Rgb{}) << "entry " << e << " is not black";
    ASSERT_TRUE(palettefile::LoadColours("editor", colours, why)) << why;
    EXPECT_EQ(colours, editorpalette::EditorPalette);

    const editorpalette::Palette before = colours;
    EXPECT_FALSE(palettefile::LoadColours(folder.path + "/none.gpl", colours, why));
    EXPECT_EQ(why, "No such file or directory");
    EXPECT_EQ(colours, before) << "a refused file changes no colour";
}

// What reading the file itself can meet, each said in the one line.
TEST(PaletteFiles, AFileThatCannotBeReadWhole) {
    Folder folder;
    const std::string gpl = folder.File("p.gpl", "GIMP Palette\n1 2 3\n");
    const std::string huge = folder.File("huge.png", "");
    std::filesystem::resize_file(huge, (16u << 20) + 1);
    struct Case {
        const char* name;
        std::string path;
        int fault;  // injected into the first read, 0 for none
        std::string reason;
    } cases[] = {
        {"bigger than any palette", huge, 0, "16777217 bytes, more than any palette file"},
        {"a folder", folder.path, 0, "Is a directory"},
        {"memory runs out", gpl, ENOMEM, "out of memory"},
        {"the disk fails", gpl, EIO, "Input/output error"},
    };
    for (const Case& c : cases) {
        if (c.fault != 0) host::files::InjectFault(host::files::Op::Read, c.fault);
        Palette p = Sample(2, 1);
        std::string why;
        EXPECT_FALSE(palettefile::Load(c.path, "", p, why)) << c.name;
        host::files::ClearFaults();
        EXPECT_EQ(why, c.reason) << c.name;
        EXPECT_EQ(p.count, 0) << c.name;
    }
}

}  // namespace
