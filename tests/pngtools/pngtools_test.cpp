// The PNG tools' reading and writing: exact round trips through the PNG
// codec and the layouts, what other writers' layouts read as, and every
// kind of bad input refused with one line.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <csetjmp>
#include <fstream>
#include <random>

#include "pngtools/wanted.h"
#include "tool/layouts.h"
#include "tool/program.h"
#include "pngfile/pngfile.h"
#include "screen/editorpalette.h"
#include "tests/support/tiles.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using layouts::BtmBytes;
using layouts::SetBytes;
using pngfile::Colour;
using pngfile::Image;

// A failed write only marks the test as failed and still returns the bytes gathered so far, so a
// decode that follows may report a second failure; the first message, with the writer's reason, is
// the one to read.
Bytes Encode(const Image& image) {
    Bytes png;
    std::string why;
    EXPECT_TRUE(pngfile::Write(image, png, why)) << why;
    return png;
}

// The whole vector is handed over as one file. What counts as acceptable comes from the Wanted
// value, so the same bytes can pass for a sheet and be refused as a picture.
bool Decode(const Bytes& png, const pngfile::Wanted& wanted, Image& image, std::string& why) {
    return pngfile::ReadMemory(png.data(), png.size(), wanted, image, why);
}

// The same seed gives the same bytes on every run, so a failing seed can be run again alone. The
// upper bound is inclusive: with the default of 255 every byte value can occur.
template <std::size_t N>
std::array<std::uint8_t, N> Random(unsigned seed, int high = 255) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(0, high);
    std::array<std::uint8_t, N> bytes{};
    for (auto& b : bytes) b = static_cast<std::uint8_t>(value(random));
    return bytes;
}

BtmBytes RandomBtm(unsigned seed) {
    BtmBytes btm = Random<converter::BtmRecordBytes>(seed);
    // Palette components are six-bit, 0 to 63. Without this step most random palettes would be
    // clamped on the way to a picture, and the comparison with the original bytes would fail. The
    // pixels and the spare byte after the palette keep their full range.
    for (std::size_t i = 0; i < layouts::BtmPaletteBytes; ++i) btm[i] %= 64;
    return btm;
}

// One line: a reason that a message can carry after "program: file: ".
void ExpectOneLine(const std::string& why) {
    // The reason is checked for being there as well as for its form: a refusal that leaves the
    // string empty fails here too.
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(why.find('\n'), std::string::npos) << why;
}

// --- A PNG written by libpng directly, in layouts our writer never uses ---

struct Layout {
    // Everything that WriteRaw needs for one PNG. An empty palette or trns means that the chunk is
    // not written at all, and the samples must fill whole rows, since the row length is worked out
    // from their number and the height.
    std::uint32_t width, height;
    int bitDepth, colourType;
    bool interlaced;
    std::vector<Colour> palette;
    Bytes trns;
    Bytes samples;  // one byte a sample below 16 bits, two (big-endian) at 16
};

// On a libpng error the output is emptied, not left half written; that empty vector is how Raw
// learns of the failure.
void WriteRaw(const Layout& layout, Bytes* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point with a value other than zero. The jump
    // runs no destructors, so keep locals that own memory out of the code between here and the end
    // of the function.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        out->clear();
        return;
    }
    png_set_check_for_invalid_index(png, 0);  // indices past the palette are wanted
    png_set_write_fn(
        png, out, [](png_structp p, png_bytep data, std::size_t n) {
            // libpng hands over the file in pieces of its own choosing, so each piece is appended;
            // the vector arrives through the pointer registered with the callback.
            auto* bytes = static_cast<Bytes*>(png_get_io_ptr(p));
            bytes->insert(bytes->end(), data, data + n);
        },
        nullptr);
    // The header must be set before the palette and the transparency, because libpng checks both
    // against the colour type and bit depth given here.
    png_set_IHDR(png, info, layout.width, layout.height, layout.bitDepth, layout.colourType,
                 layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Entries left over from an earlier call do no harm, as libpng is told how many of them belong
    // to this image.
    static png_color palette[256];
    for (std::size_t e = 0; e < layout.palette.size(); ++e)
        palette[e] = png_color{layout.palette[e].red, layout.palette[e].green, layout.palette[e].blue};
    if (!layout.palette.empty()) png_set_PLTE(png, info, palette, static_cast<int>(layout.palette.size()));
    if (!layout.trns.empty())
        png_set_tRNS(png, info, const_cast<png_bytep>(layout.trns.data()), static_cast<int>(layout.trns.size()), nullptr);
    png_write_info(png, info);
    // The samples hold one per byte even at 1, 2 or 4 bits; packing makes libpng squeeze them
    // together. Without it a row at 4 bits would be read as 50 packed bytes instead of 100
    // samples.
    if (layout.bitDepth < 8) png_set_packing(png);
    // This gives 7 for an Adam7 image and 1 otherwise. libpng picks the pixels of the current pass
    // itself, so the loop must offer every full row in every pass.
    const int passes = png_set_interlace_handling(png);
    // The row length follows from the data, whatever the channels and depth: 8000 samples over 80
    // rows give 100 bytes, and a 16-bit RGB sheet of 48000 bytes gives 600.
    const std::size_t rowBytes = layout.samples.size() / layout.height;
    for (int pass = 0; pass < passes; ++pass)
        for (std::uint32_t y = 0; y < layout.height; ++y)
            png_write_row(png, layout.samples.data() + rowBytes * y);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
}

// The check for an empty result turns a libpng error in WriteRaw into a test failure here, before
// a reader is blamed for it.
Bytes Raw(const Layout& layout) {
    Bytes out;
    WriteRaw(layout, &out);
    EXPECT_FALSE(out.empty());
    return out;
}

std::vector<Colour> Greys(int entries) {
    std::vector<Colour> palette;
    for (int e = 0; e < entries; ++e) {
        // The greys are spread evenly from black to white: 2 entries give 0 and 255, 4 give 0, 85,
        // 170 and 255, and 16 go up in steps of 17. The max keeps a palette of one entry from
        // dividing by zero.
        const auto v = static_cast<std::uint8_t>(255 * e / std::max(1, entries - 1));
        palette.push_back({v, v, v});
    }
    return palette;
}

// --- Hand-made chunks, for headers that no encoder writes ---

void Put32(Bytes& b, std::uint32_t v) {
    // PNG numbers are big-endian, so the top byte goes first: 320 becomes 0, 0, 1, 64.
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Appends a complete chunk. The length counts the data alone, while the CRC covers the type and
// the data; that is why those two are joined in one buffer first. The type must have at least four
// characters, and only the first four are used.
void Chunk(Bytes& png, const char* type, const Bytes& data) {
    Put32(png, static_cast<std::uint32_t>(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    Put32(png, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// Gives the signature and the IHDR chunk and nothing more: 8 bytes, then 4 of length, 4 of type,
// 13 of data and 4 of CRC, 33 in all. The CRC is right even for absurd sizes, so a refusal must
// come from the values themselves.
Bytes Header(std::uint32_t width, std::uint32_t height, std::uint8_t bitDepth, std::uint8_t colourType) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes ihdr;
    Put32(ihdr, width);
    Put32(ihdr, height);
    // The three zeros are the compression method, the filter method and no interlacing.
    ihdr.insert(ihdr.end(), {bitDepth, colourType, 0, 0, 0});
    Chunk(png, "IHDR", ihdr);
    return png;
}

// --- Round trips ---------------------------------------------------------------

SetBytes SampleSet() {
    SetBytes set{};
    std::ifstream in(SAMPLES_DIR "/demo.set", std::ios::binary);
    in.read(reinterpret_cast<char*>(set.data()), set.size());
    // A missing or short file shows up in the count; the bytes that were not read stay zero.
    EXPECT_EQ(in.gcount(), static_cast<std::streamsize>(set.size()));
    return set;
}

TEST(PngRoundTrip, SetsComeBackByteForByteInEveryLayout) {
    std::vector<SetBytes> sets = {SampleSet(), SetBytes{}};
    // The last set so far is the empty one, so this turns it into a set of nothing but index 255,
    // the highest that a pixel can hold.
    sets.back().fill(255);
    for (unsigned seed = 1; seed <= 6; ++seed) sets.push_back(Random<tileset::SetFileBytes>(seed));
    for (std::size_t s = 0; s < sets.size(); ++s) {
        for (int columns = 1; columns <= layouts::MaxColumns; ++columns) {
            // Transparency alternates with both the set and the column count: set 0 has it at even
            // counts, set 1 at odd ones. Over the whole loop each column count is therefore tried
            // both with it and without.
            const bool transparent = (columns + s) % 2 == 0;
            const Image sheet = layouts::SheetFromSet(sets[s], columns, transparent);
            Image read;
            std::string why;
            ASSERT_TRUE(Decode(Encode(sheet), wanted::Sheet(false), read, why)) << why;
            EXPECT_EQ(read.width, 20u * columns);
            EXPECT_EQ(read.height, 20u * layouts::SheetRows(columns));
            EXPECT_EQ(read.palette, sheet.palette);
            // Transparency is stored as a single alpha value of 0, which covers palette entry 0
            // alone; without it the alpha list must come back empty, not filled with opaque
            // values.
            EXPECT_EQ(read.alpha, transparent ? Bytes{0} : Bytes{});
            SetBytes back{};
            ASSERT_TRUE(layouts::SetFromSheet(read, back, false, why)) << why;
            EXPECT_EQ(back, sets[s]) << "set " << s << ", " << columns << " columns";
        }
    }
}

TEST(PngRoundTrip, BtmPicturesComeBackByteForByte) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        BtmBytes btm = RandomBtm(seed);
        // The first two seeds pin the spare byte to the ends of its range, which random values
        // might never reach.
        if (seed == 1) btm[layouts::BtmSpareAt] = 0;
        if (seed == 2) btm[layouts::BtmSpareAt] = 255;
        // The flag starts at the opposite of what is expected, so a call that never sets it fails
        // the test.
        bool clamped = true;
        const Image picture = layouts::PictureFromBtm(btm, clamped);
        EXPECT_FALSE(clamped);
        Image read;
        std::string why;
        ASSERT_TRUE(Decode(Encode(picture), wanted::Picture(), read, why)) << why;
        // This has to stop the test, because the loop below reads all 256 entries.
        ASSERT_EQ(read.palette.size(), 256u);
        for (int e = 0; e < 256; ++e)
            EXPECT_EQ(read.palette[e], (Colour{layouts::To8(btm[3 * e]), layouts::To8(btm[3 * e + 1]),
                                               layouts::To8(btm[3 * e + 2])}));
        BtmBytes back{};
        ASSERT_TRUE(layouts::BtmFromPicture(read, back, why)) << why;
        EXPECT_EQ(back, btm) << "seed " << seed;
    }
}

TEST(PngRoundTrip, ComponentsAboveSixtyThreeAreTakenAsSixtyThree) {
    BtmBytes btm = RandomBtm(3);
    // Byte 0 is the red of entry 0 and is just one over the limit; byte 5 is the blue of entry 1,
    // at 3 x 1 + 2, and is as far over as a byte can go. Both end as 63, which widens to 255.
    btm[0] = 64;
    btm[5] = 255;
    bool clamped = false;
    const Image picture = layouts::PictureFromBtm(btm, clamped);
    EXPECT_TRUE(clamped);
    EXPECT_EQ(picture.palette[0].red, 255);
    EXPECT_EQ(picture.palette[1].blue, 255);
}

// --- Other layouts of palette PNGs -------------------------------------------------

TEST(PngReading, EveryBitDepthAndInterlaceGivesTheStoredIndices) {
    for (int bitDepth : {1, 2, 4, 8})
        for (bool interlaced : {false, true}) {
            // The palette has as many entries as the depth can address, 2, 4, 16 or 256, so that
            // every sample drawn below is a valid index.
            Layout layout{100, 80, bitDepth, PNG_COLOR_TYPE_PALETTE, interlaced, Greys(1 << bitDepth), {}, {}};
            std::mt19937 random(static_cast<unsigned>(bitDepth));
            for (int i = 0; i < 100 * 80; ++i) layout.samples.push_back(static_cast<std::uint8_t>(random() % (1u << bitDepth)));
            Image read;
            std::string why;
            ASSERT_TRUE(Decode(Raw(layout), wanted::Sheet(false), read, why)) << bitDepth << ": " << why;
            // The reader must give one index per byte in normal row order, with the packing and
            // the interlacing undone.
            EXPECT_EQ(read.pixels, layout.samples) << bitDepth << (interlaced ? " interlaced" : "");
        }
}

// The sixteen entries fill 48 bytes of the BTM palette; the other 720 must be zero and not left
// over or filled with some default.
TEST(PngReading, AShortPaletteLeavesTheLaterBtmEntriesZero) {
    Layout layout{320, 200, 4, PNG_COLOR_TYPE_PALETTE, true, {}, {}, {}};
    for (int e = 0; e < 16; ++e) layout.palette.push_back({static_cast<std::uint8_t>(e * 16), 255, 3});
    for (int i = 0; i < 320 * 200; ++i) layout.samples.push_back(static_cast<std::uint8_t>(i % 16));
    Image read;
    BtmBytes btm{};
    std::string why;
    ASSERT_TRUE(Decode(Raw(layout), wanted::Picture(), read, why)) << why;
    ASSERT_TRUE(layouts::BtmFromPicture(read, btm, why)) << why;
    for (int e = 0; e < 16; ++e) {
        EXPECT_EQ(btm[3 * e], layouts::To6(static_cast<std::uint8_t>(e * 16)));
        EXPECT_EQ(btm[3 * e + 1], 63);
        // The stored blue of 3 must become 0. That pins down the rounding: 3 x 63 / 255 is about
        // 0.74, which rounding to the nearest would turn into 1.
        EXPECT_EQ(btm[3 * e + 2], 0);
    }
    for (std::size_t i = 48; i < layouts::BtmPaletteBytes; ++i) ASSERT_EQ(btm[i], 0) << i;
    // The pixels follow the palette directly and are kept as indices, without any scaling from 4
    // bits to 8.
    EXPECT_TRUE(std::equal(layout.samples.begin(), layout.samples.end(), btm.begin() + layouts::BtmPaletteBytes));
    EXPECT_EQ(btm[layouts::BtmSpareAt], 0) << "no text chunk: the spare byte is 0";
}

TEST(PngReading, DuplicateEntriesAndIndicesPastThePaletteAreKept) {
    // All entries the same colour: a reader that went through RGB would
    // merge them.
    Layout layout{100, 80, 8, PNG_COLOR_TYPE_PALETTE, false, std::vector<Colour>(256, Colour{10, 20, 30}), {}, {}};
    for (int i = 0; i < 100 * 80; ++i) layout.samples.push_back(static_cast<std::uint8_t>(i % 256));
    Image read;
    std::string why;
    ASSERT_TRUE(Decode(Raw(layout), wanted::Sheet(false), read, why)) << why;
    EXPECT_EQ(read.pixels, layout.samples);

    // The samples still run up to 255 while the palette now ends at entry 3, so most pixels point
    // past it. They must come back unchanged, and the palette must not be padded out.
    layout.palette.resize(4);
    ASSERT_TRUE(Decode(Raw(layout), wanted::Sheet(false), read, why)) << why;
    EXPECT_EQ(read.pixels, layout.samples);
    EXPECT_EQ(read.palette.size(), 4u);
}

// --- Non-palette images ---------------------------------------------------------

struct ColourCase {
    // The name only labels failures; the kind is the exact wording that the refusal must use.
    const char* name;
    int colourType, bitDepth;
    const char* kind;
};
constexpr ColourCase ColourCases[] = {
    {"grey 1-bit", PNG_COLOR_TYPE_GRAY, 1, "a grey image"},
    {"grey 8-bit", PNG_COLOR_TYPE_GRAY, 8, "a grey image"},
    {"grey 16-bit", PNG_COLOR_TYPE_GRAY, 16, "a grey image"},
    {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, "a grey image with alpha"},
    {"RGB", PNG_COLOR_TYPE_RGB, 8, "an RGB image"},
    {"RGB 16-bit", PNG_COLOR_TYPE_RGB, 16, "an RGB image"},
    {"RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8, "an RGB image with alpha"},
};

// A sheet in a non-palette layout whose pixels are the editor's own colours
// (greys where the image is grey, black and white at 1 bit), and in images
// with alpha a transparent first column in each tile; `want` gets the set
// that it stands for.
Bytes EditorColourSheet(const ColourCase& c, SetBytes& want) {
    // Grey and alpha are read from the bits of the PNG colour type, so a new row in ColourCases
    // needs no change here.
    const bool grey = !(c.colourType & PNG_COLOR_MASK_COLOR);
    const bool alpha = c.colourType & PNG_COLOR_MASK_ALPHA;
    const int channels = (grey ? 1 : 3) + (alpha ? 1 : 0);
    for (int t = 0; t < tileset::TileCount; ++t) {
        // Tile 1 gets 67 and tile 19 gets 121. Tile 0 keeps index 0, so the background entry is
        // tried too.
        int index = t == 0 ? 0 : 64 + 3 * t;  // 67..121: greens, blues, browns, reds, yellows
        if (grey) index = t >= 1 && t <= 10 ? 63 + t : 0;  // the grey ramp 64..73
        // This comes last because it overrides the grey ramp: one bit can hold only black and
        // white, so the tiles alternate between 0 and 113.
        if (c.bitDepth == 1) index = t % 2 == 0 ? 0 : 113;  // white
        for (int p = 0; p < tileset::TileBytes; ++p) want[t * 400 + p] = static_cast<std::uint8_t>(index);
    }
    Layout layout{100, 80, c.bitDepth, c.colourType, false, {}, {}, {}};
    for (std::uint32_t y = 0; y < 80; ++y)
        for (std::uint32_t x = 0; x < 100; ++x) {
            // The set stores tile after tile, 400 bytes each, while the sheet runs in rows across
            // five tiles. The pixel at x 45, y 23 lies in tile 1 x 5 + 2 = 7, at row 3 and column
            // 5, so at 2800 + 60 + 5 = 2865.
            const std::size_t at = (y / 20 * 5 + x / 20) * 400 + (y % 20) * 20 + x % 20;
            const auto& six = editorpalette::EditorPalette[want[at]];
            const bool clear = alpha && x % 20 == 0;
            // The colour was looked up before this line, so a clear pixel still carries the colour
            // of its tile under an opacity of 0. The reader must go by the opacity and give index
            // 0, not match the colour.
            if (clear) want[at] = 0;
            const std::uint8_t opacity = clear ? 0 : 255;
            const Bytes values = grey ? Bytes{layouts::To8(six.red), opacity}
                                      : Bytes{layouts::To8(six.red), layouts::To8(six.green), layouts::To8(six.blue), opacity};
            // The opacity stands last in the list, so stopping at the channel count leaves it out
            // for images without alpha.
            for (int k = 0; k < channels; ++k) {
                const std::uint8_t v = values[k];
                if (c.bitDepth == 16) {
                    layout.samples.insert(layout.samples.end(), {v, v});  // v x 257, which scales back to v
                } else {
                    layout.samples.push_back(c.bitDepth == 1 ? v >> 7 : v);
                }
            }
        }
    return Raw(layout);
}

TEST(PngReading, NonPaletteImagesAreRefusedNamingTheirKind) {
    for (const auto& c : ColourCases) {
        SetBytes want{};
        Image read;
        std::string why;
        // The set that the helper fills in is of no use here; only the layout of the image
        // matters.
        EXPECT_FALSE(Decode(EditorColourSheet(c, want), wanted::Sheet(false), read, why)) << c.name;
        EXPECT_EQ(why, std::string("not a palette image but ") + c.kind) << c.name;
    }
}

TEST(PngReading, NearestMapsTheEditorsOwnColoursToTheirIndices) {
    for (const auto& c : ColourCases) {
        SetBytes want{}, set{};
        Image read;
        std::string why;
        const Bytes png = EditorColourSheet(c, want);
        ASSERT_TRUE(Decode(png, wanted::Sheet(true), read, why)) << c.name << ": " << why;
        // The image must say that its pixels did not come from stored indices, even though
        // SetFromSheet then takes it like any other sheet.
        EXPECT_FALSE(read.indexed);
        ASSERT_TRUE(layouts::SetFromSheet(read, set, false, why)) << why;
        EXPECT_EQ(set, want) << c.name;
    }
}

// --- Bad input --------------------------------------------------------------------

Bytes DemoSheet() { return Encode(layouts::SheetFromSet(SampleSet(), 5, false)); }

// The cuts run from no bytes at all to all but the last one, so the end of the file is covered as
// well: a reader that stopped once it had the pixels would accept the longest cuts.
TEST(PngBadInput, EveryCutOfAGoodFileIsRefused) {
    const Bytes png = DemoSheet();
    for (std::size_t size = 0; size < png.size(); ++size) {
        Image read;
        std::string why;
        ASSERT_FALSE(pngfile::ReadMemory(png.data(), size, wanted::Sheet(false), read, why)) << size;
        ExpectOneLine(why);
        // A refusal must not hand out the part of the picture decoded before the cut.
        EXPECT_TRUE(read.pixels.empty());
    }
}

TEST(PngBadInput, EveryChangedByteIsRefused) {
    const Bytes good = DemoSheet();
    for (std::size_t at = 0; at < good.size(); ++at) {
        Bytes png = good;
        // Only the lowest bit changes, the smallest damage possible. It strikes the signature, the
        // lengths, the types, the data and the CRCs in turn, the last chunk's included.
        png[at] ^= 0x01;
        Image read;
        std::string why;
        ASSERT_FALSE(Decode(png, wanted::Sheet(false), read, why)) << "byte " << at;
        ExpectOneLine(why);
    }
}

TEST(PngBadInput, ADroppedTextChunkCannotPassForASpareByteOfZero) {
    BtmBytes btm = RandomBtm(5);
    btm[layouts::BtmSpareAt] = 77;
    bool clamped = false;
    Bytes png = Encode(layouts::PictureFromBtm(btm, clamped));
    const Bytes keyword(layouts::SpareByteKeyword, layouts::SpareByteKeyword + 14);
    // The keyword can be found in the raw file because a tEXt chunk is not compressed.
    const auto at = std::search(png.begin(), png.end(), keyword.begin(), keyword.end());
    ASSERT_NE(at, png.end());
    // The keyword takes 14 bytes and its closing zero is at 14, so 15 is the first digit; 0x37
    // becomes 0x33. The new text is still a valid number, which leaves the CRC as the only sign of
    // the damage.
    at[15] ^= 0x04;  // "77" -> "37", under a CRC that no longer fits
    Image read;
    std::string why;
    EXPECT_FALSE(Decode(png, wanted::Picture(), read, why));
    EXPECT_NE(why.find("CRC"), std::string::npos) << why;
}

TEST(PngBadInput, HeadersAskingForMoreThanNeededAreRefusedAtTheHeader) {
    const struct {
        std::uint32_t width, height;
        bool picture;
        const char* reason;
    } cases[] = {
        {100000, 100000, false, "the picture is wider than 400 pixels"},
        {400, 0x7fffffff, false, "the picture is taller than 400 pixels"},
        {321, 200, true, "the picture is wider than 320 pixels"},
        {320, 100000, true, "the picture is taller than 200 pixels"},
    };
    for (const auto& c : cases) {
        // The header alone: a reader that went on would find the end first.
        const Bytes png = Header(c.width, c.height, 8, PNG_COLOR_TYPE_PALETTE);
        Image read;
        std::string why;
        EXPECT_FALSE(Decode(png, c.picture ? wanted::Picture() : wanted::Sheet(true), read, why));
        EXPECT_EQ(why, c.reason) << c.width << "x" << c.height;
    }
}

TEST(PngBadInput, ChunksLongerThanAnyKeptAreRefusedByTheirHeader) {
    const Bytes good = Encode(layouts::SheetFromSet(SampleSet(), 5, false));
    // The signature takes 8 bytes and the whole IHDR chunk 25, so this is where the second chunk
    // begins.
    const std::size_t afterHeader = 8 + 25;
    const struct {
        const char* type;
        const char* named;
    } cases[] = {{"tEXt", "tEXt "}, {"zTXt", "zTXt "}, {"iCCP", "iCCP "}, {"prVt", "prVt "}, {"\r\n\x1a\n", ""}};
    for (const auto& c : cases) {
        // Only the chunk's header: the length it claims is never read.
        Bytes png(good.begin(), good.begin() + afterHeader);
        // The length stands before the type in a chunk, and nothing follows the type. A reader
        // that tried to fetch the data would report the end of the file instead.
        Put32(png, 84869101);
        png.insert(png.end(), c.type, c.type + 4);
        Image read;
        std::string why;
        EXPECT_FALSE(Decode(png, wanted::Sheet(false), read, why));
        // The last type is made of control characters, and for it the message must leave the name
        // out; printing it would break the rule of one line.
        EXPECT_EQ(why, std::string("a ") + c.named + "chunk of 84869101 bytes, more than the 1048576 that these tools read");
    }
    // A long text of its own size is read, and one over the limit is not.
    for (const std::size_t size : {pngfile::MaxChunkBytes - 100, pngfile::MaxChunkBytes + 1}) {
        Bytes png(good.begin(), good.begin() + afterHeader);
        Bytes text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0};
        // The keyword and its zero count towards the size, so the chunk's data is exactly as long
        // as the loop says.
        text.resize(size, 'x');
        Chunk(png, "tEXt", text);
        // The rest of the good file follows, so the smaller text makes a complete sheet and only
        // the size of the chunk decides the outcome.
        png.insert(png.end(), good.begin() + afterHeader, good.end());
        Image read;
        std::string why;
        EXPECT_EQ(Decode(png, wanted::Sheet(false), read, why), size <= pngfile::MaxChunkBytes) << why;
    }
}

TEST(PngBadInput, SizesThatAreNotASheetOrAPictureAreRefusedBeforeThePixels) {
    // Each size stays within the header limits, so only the shape can be wrong. 100x100 has room
    // for 25 tiles, not 20; 101 is no multiple of 20; 400x40 has room for 40 and 20x380 for 19.
    const struct {
        std::uint32_t width, height;
        bool picture;
    } cases[] = {{100, 100, false}, {101, 80, false}, {400, 40, false}, {20, 380, false}, {320, 199, true}, {1, 1, true}};
    for (const auto& c : cases) {
        // The chunks before the pixels, and no pixels.
        Bytes png = Header(c.width, c.height, 8, PNG_COLOR_TYPE_PALETTE);
        Chunk(png, "PLTE", Bytes(768, 0));
        // The empty IDAT marks where the pixels would start. A reader that checked the size later
        // would fail for want of data and give another reason.
        Chunk(png, "IDAT", {});
        Image read;
        std::string why;
        EXPECT_FALSE(Decode(png, c.picture ? wanted::Picture() : wanted::Sheet(false), read, why));
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height) + " is not ";
        // Searching backwards from position 0 can match only at the very start, so this asks
        // whether the message begins with the size.
        EXPECT_EQ(why.rfind(size, 0), 0u) << why;
        ExpectOneLine(why);
    }
}

TEST(PngBadInput, FilesOfTheWrongKindAreNotPngs) {
    const Bytes set(8000, 7);
    const std::string text = "P6\n320 200\n255\n";
    const Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
    for (const Bytes& bytes : {set, Bytes(text.begin(), text.end()), gif}) {
        Image read;
        std::string why;
        EXPECT_FALSE(Decode(bytes, wanted::Sheet(true), read, why));
        EXPECT_EQ(why, "not a PNG file");
    }
}

TEST(PngBadInput, EmptyMissingAndHugeFilesAreRefusedUnread) {
    testing_support::TempDir dir;
    std::ofstream(dir.File("empty.png")).close();
    std::ofstream(dir.File("huge.png")).close();
    // The file grows to one byte over the limit without any data being written; 16 x 1024 x 1024 +
    // 1 is the 16777217 in the message below.
    ASSERT_EQ(truncate(dir.File("huge.png").c_str(), pngfile::MaxFileBytes + 1), 0);
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"empty.png", "the file is empty"},
        {"missing.png", "No such file or directory"},
        {"huge.png", "16777217 bytes, more than the 16 MiB that any picture for these tools needs"},
    };
    // The PNG tools read a file whole through the program skeleton, with
    // the PNG codec's bound.
    tool::Run run;
    // One Run serves all cases, with only its input name changed, so a refused read must not
    // disturb the next one.
    for (const auto& c : cases) {
        run.in = dir.File(c.name);
        Image picture;
        std::string why;
        EXPECT_FALSE(wanted::Read(run, wanted::Picture(), picture, why));
        EXPECT_EQ(why, c.reason);
        EXPECT_TRUE(picture.pixels.empty());
    }
}

TEST(PngBadInput, TheSpareByteTextMustBeOneNumber) {
    BtmBytes btm = RandomBtm(9);
    bool clamped = false;
    const Image good = layouts::PictureFromBtm(btm, clamped);
    const struct {
        std::vector<std::string> texts;
        bool accepted;
        int spare;
    } cases[] = {
        {{}, true, 0},
        {{"0"}, true, 0},
        {{"255"}, true, 255},
        {{"17", "17"}, true, 17},
        {{"256"}, false, 0},
        {{"-1"}, false, 0},
        {{"12a"}, false, 0},
        {{""}, false, 0},
        {{"1", "2"}, false, 0},
    };
    for (const auto& c : cases) {
        Image picture = good;
        // A text under another keyword stands first in each case and must not be taken for the
        // spare byte.
        picture.texts = {{"Comment", "not this one"}};
        for (const auto& t : c.texts) picture.texts.push_back({layouts::SpareByteKeyword, t});
        Image read;
        std::string why;
        // The PNG itself is good in all cases, so decoding must succeed; it is BtmFromPicture that
        // judges the text.
        ASSERT_TRUE(Decode(Encode(picture), wanted::Picture(), read, why)) << why;
        BtmBytes back{};
        EXPECT_EQ(layouts::BtmFromPicture(read, back, why), c.accepted) << c.texts.size();
        if (c.accepted) {
            EXPECT_EQ(back[layouts::BtmSpareAt], c.spare);
        } else {
            ExpectOneLine(why);
        }
    }
}

}  // namespace
