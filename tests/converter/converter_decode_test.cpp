// The decoder and the screen copy, through the whole converter run: what a
// PCX file turns into in the .btm file, on the screen and in the DAC.
#include <gtest/gtest.h>

#include <functional>

#include "tests/support/converter_run.h"

namespace {

using namespace testing_support;

constexpr std::size_t BufferBytes = 64001;
constexpr std::size_t FrameBytes = 64000;

Palette Shifted(const Palette& file) {
    Palette table{};
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(file[i] >> 2);
    return table;
}

// A picture buffer with the given bytes at its start and zeros behind.
Bytes BufferStartingWith(const Bytes& start) {
    Bytes buffer(BufferBytes, 0);
    std::copy(start.begin(), start.end(), buffer.begin());
    return buffer;
}

// 320x200 pixels from f(x, y), both literal bytes and runs.
Bytes Picture(const std::function<std::uint8_t(int, int)>& f, int lines = 200) {
    Bytes pixels;
    for (int y = 0; y < lines; ++y)
        for (int x = 0; x < 320; ++x) pixels.push_back(f(x, y));
    return pixels;
}

std::uint8_t Mixed(int x, int y) {
    return static_cast<std::uint8_t>(y % 2 == 0 ? (x / 8) * 3 + y : x * 3 + y * 7);
}

// Never 12, so that no byte of the data can pass for the palette marker.
std::uint8_t NoMarker(int x, int y) { return static_cast<std::uint8_t>((x + y) % 11 + 1); }

std::array<std::uint8_t, 48> TestColormap() {
    std::array<std::uint8_t, 48> colormap{};
    for (int i = 0; i < 48; ++i) colormap[i] = static_cast<std::uint8_t>(i * 5 + 3);
    return colormap;
}

Palette FromColormap(const std::array<std::uint8_t, 48>& colormap) {
    Palette table{};
    for (int i = 0; i < 48; ++i) table[i] = static_cast<std::uint8_t>(colormap[i] >> 2);
    return table;
}

struct DecodeCase {
    std::string name;
    Bytes file;
    int exitCode = 0;
    Bytes picture;            // the 64001 bytes expected behind the palette
    Palette table{};          // the palette expected in the .btm file
    int dacEntries = 256;     // entries the DAC receives, from 0 up
    std::function<void(const ConverterRun&)> more;  // what else this case shows
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

PcxBuilder Small(std::int16_t bytesPerLine, Bytes data, std::int16_t lines = 1) {
    PcxBuilder b;
    b.bytesPerLine = bytesPerLine;
    b.ymax = static_cast<std::int16_t>(lines - 1);
    b.data = std::move(data);
    b.palette = TestPalette();
    return b;
}

DecodeCase Valid(std::string name, PcxBuilder b, Bytes picture) {
    DecodeCase c;
    c.name = std::move(name);
    c.file = b.Build();
    c.picture = BufferStartingWith(picture);
    c.table = Shifted(*b.palette);
    return c;
}

DecodeCase Fatal(std::string name, Bytes file) {
    DecodeCase c;
    c.name = std::move(name);
    c.file = std::move(file);
    c.exitCode = 100;
    return c;
}

void FrameShowsPicture(const ConverterRun& run) {
    ASSERT_TRUE(run.btm);
    EXPECT_TRUE(std::equal(run.segment.begin(), run.segment.begin() + FrameBytes, run.btm->begin() + 768));
}

std::vector<DecodeCase> DecodeCases() {
    std::vector<DecodeCase> cases;

    {
        const Bytes pixels = Picture(Mixed);
        PcxBuilder b;
        b.Lines(pixels, 320);
        b.palette = TestPalette();
        DecodeCase c = Valid("FullPicture", b, pixels);
        c.more = FrameShowsPicture;
        cases.push_back(c);
    }
    cases.push_back(Valid("CountZeroRunStoresNothing", Small(4, {0xC0, 0x55, 0x01, 0xC0, 0xC0, 0x02, 0x03, 0x04}),
                          {0x01, 0x02, 0x03, 0x04}));
    {
        Bytes expected(63, 0x09);
        expected.insert(expected.end(), 63, 0xC7);
        cases.push_back(Valid("RunOf63", Small(126, {0xFF, 0x09, 0xFF, 0xC7}), expected));
    }
    cases.push_back(Valid("Literal191AndRunOf192", Small(3, {0xBF, 0xC1, 0xC0, 0x00}), {0xBF, 0xC0, 0x00}));
    {
        // Line 0's run spills five bytes into line 1's area; line 1 starts at
        // its own offset and overwrites four of them. The screen row of each
        // line is copied from 320 x line, not from the line's own offset.
        DecodeCase c = Valid("RunAcrossLineEnd", Small(4, {0x01, 0xC8, 0x07, 0x0A, 0x0B, 0x0C, 0x0D}, 2),
                             {0x01, 0x07, 0x07, 0x07, 0x0A, 0x0B, 0x0C, 0x0D, 0x07});
        c.more = [](const ConverterRun& run) {
            Bytes rows(FrameBytes, 0);
            const Bytes row0{0x01, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07};
            std::copy(row0.begin(), row0.end(), rows.begin());
            EXPECT_EQ(Bytes(run.segment.begin(), run.segment.begin() + FrameBytes), rows);
        };
        cases.push_back(c);
    }
    {
        const Bytes pixels = Picture(NoMarker);
        PcxBuilder b;
        b.colormap = TestColormap();
        b.Lines(pixels, 320);
        DecodeCase c;
        c.name = "HeaderColormapWithoutTrailingPalette";
        c.file = b.Build();
        c.picture = BufferStartingWith(pixels);
        c.table = FromColormap(b.colormap);
        c.dacEntries = 16;
        c.more = FrameShowsPicture;
        cases.push_back(c);
    }
    {
        PcxBuilder b;
        b.Lines(Picture(Mixed), 320);
        b.palette = TestPalette();
        b.manufacturer = 5;
        DecodeCase c = Valid("ManufacturerNot10", b, {});
        c.more = [](const ConverterRun& run) {
            EXPECT_EQ(Bytes(run.segment.begin(), run.segment.begin() + FrameBytes), Bytes(FrameBytes, 0));
        };
        cases.push_back(c);
    }
    {
        PcxBuilder b;
        b.Lines(Picture(Mixed), 320);
        b.palette = TestPalette();
        b.ymin = 10;
        b.ymax = 9;
        cases.push_back(Valid("YmaxBelowYmin", b, {}));
        // The difference is taken in 16 bits: 32767 - (-32768) is -1.
        b.ymin = -32768;
        b.ymax = 32767;
        cases.push_back(Valid("YmaxMinusYminWrapsNegative", b, {}));
    }
    for (std::int16_t bytesPerLine : {std::int16_t{0}, std::int16_t{-320}}) {
        PcxBuilder b;
        b.Lines(Picture(Mixed), 320);
        b.palette = TestPalette();
        b.bytesPerLine = bytesPerLine;
        cases.push_back(Valid(bytesPerLine == 0 ? "BytesPerLineZero" : "BytesPerLineNegative", b, {}));
    }
    {
        // No trailing palette, and the data stops half-way through line 57.
        const Bytes pixels = Picture(NoMarker, 57);
        PcxBuilder b;
        b.colormap = TestColormap();
        b.Lines(pixels, 320);
        const Bytes half(pixels.begin(), pixels.begin() + 160);
        const Bytes encoded = EncodeLine(half);
        b.data.insert(b.data.end(), encoded.begin(), encoded.end());
        Bytes expected = pixels;
        expected.insert(expected.end(), half.begin(), half.end());
        DecodeCase c;
        c.name = "DataEndsInLine57";
        c.file = b.Build();
        c.picture = BufferStartingWith(expected);
        c.table = FromColormap(b.colormap);
        c.dacEntries = 16;
        c.more = FrameShowsPicture;
        cases.push_back(c);
    }
    {
        PcxBuilder b;
        b.data = {0x01, 0x02, 0x03};
        cases.push_back(Fatal("FileShorterThan769", b.Build()));
        Bytes exactly768(768, 0);
        exactly768[0] = 10;
        cases.push_back(Fatal("File768Bytes", exactly768));
    }
    {
        PcxBuilder b;
        b.data.assign(700, 0x01);
        b.data.push_back(0xC5);
        cases.push_back(Fatal("FileEndsAfterRunCount", b.Build()));
    }

    // Pictures that do not fit: every byte the buffer can hold is kept, the
    // rest is dropped.
    {
        // 300 lines of one byte: lines 256 and up are not decoded, so they
        // cannot come round again over lines 0..43.
        PcxBuilder b = Small(1, {}, 300);
        Bytes expected;
        for (int line = 0; line < 300; ++line) {
            const auto value = static_cast<std::uint8_t>(line % 150 + 1);
            b.data.push_back(value);
            if (line < 256) expected.push_back(value);
        }
        cases.push_back(Valid("MoreThan256Lines", b, expected));
    }
    {
        // 200 lines of 400 bytes: lines 0..159 fill the picture bytes, line
        // 160 reaches only the spare byte, the rest are read and dropped.
        PcxBuilder b = Small(400, {}, 200);
        Bytes expected;
        for (int line = 0; line < 200; ++line) {
            const Bytes pixels(400, static_cast<std::uint8_t>(line % 120 + 1));
            const Bytes encoded = EncodeLine(pixels);
            b.data.insert(b.data.end(), encoded.begin(), encoded.end());
            if (line <= 160) expected.insert(expected.end(), pixels.begin(), pixels.end());
        }
        expected.resize(BufferBytes);
        cases.push_back(Valid("PictureLargerThanBuffer", b, expected));
    }
    {
        // The last line ends in a run of 63 from its last column: the run
        // reaches the spare byte, and its stores stop at the buffer's end.
        Bytes pixels = Picture(Mixed);
        PcxBuilder b;
        b.palette = TestPalette();
        b.Lines(Bytes(pixels.begin(), pixels.begin() + 199 * 320), 320);
        const Bytes lastLine = EncodeLine(Bytes(319, 0x05));
        b.data.insert(b.data.end(), lastLine.begin(), lastLine.end());
        b.data.push_back(0xFF);
        b.data.push_back(0x09);
        std::fill(pixels.begin() + 199 * 320, pixels.end(), 0x05);
        pixels.back() = 0x09;
        pixels.push_back(0x09);
        DecodeCase c = Valid("LastRunPastBuffer", b, pixels);
        c.more = FrameShowsPicture;
        cases.push_back(c);
    }
    {
        // 100 lines of 400 bytes fit the buffer; each screen row still shows
        // 320 bytes from 320 x line, and rows past the picture stay black.
        PcxBuilder b = Small(400, {}, 100);
        Bytes expected;
        for (int line = 0; line < 100; ++line) {
            Bytes pixels(400);
            for (int x = 0; x < 400; ++x) pixels[x] = static_cast<std::uint8_t>((x / 10 + line) % 150);
            const Bytes encoded = EncodeLine(pixels);
            b.data.insert(b.data.end(), encoded.begin(), encoded.end());
            expected.insert(expected.end(), pixels.begin(), pixels.end());
        }
        DecodeCase c = Valid("LinesWiderThanScreen", b, expected);
        c.more = [](const ConverterRun& run) {
            ASSERT_TRUE(run.btm);
            EXPECT_TRUE(std::equal(run.segment.begin(), run.segment.begin() + 32000, run.btm->begin() + 768));
            EXPECT_EQ(Bytes(run.segment.begin() + 32000, run.segment.end()), Bytes(pc::SegmentSize - 32000, 0));
        };
        cases.push_back(c);
    }
    {
        // 256 lines of 250 bytes fill the buffer exactly; lines 200..255 are
        // decoded but have no screen row.
        PcxBuilder b = Small(250, {}, 256);
        Bytes expected;
        for (int line = 0; line < 256; ++line) {
            Bytes pixels(250);
            for (int x = 0; x < 250; ++x) pixels[x] = static_cast<std::uint8_t>((x / 25 + line) % 180);
            const Bytes encoded = EncodeLine(pixels);
            b.data.insert(b.data.end(), encoded.begin(), encoded.end());
            expected.insert(expected.end(), pixels.begin(), pixels.end());
        }
        DecodeCase c = Valid("LinesBelowScreen", b, expected);
        c.more = [](const ConverterRun& run) {
            EXPECT_EQ(Bytes(run.segment.begin() + FrameBytes, run.segment.end()), Bytes(pc::SegmentSize - FrameBytes, 0));
            // Each row was copied right after its own line was decoded:
            // only the bytes of lines 0..row were in place by then.
            ASSERT_TRUE(run.btm);
            for (std::size_t row = 0; row < 200; ++row) {
                Bytes expected(320, 0);
                for (std::size_t i = 0; i < 320; ++i) {
                    const std::size_t at = 320 * row + i;
                    if (at < 250 * (row + 1)) expected[i] = (*run.btm)[768 + at];
                }
                EXPECT_EQ(Bytes(run.segment.begin() + 320 * row, run.segment.begin() + 320 * (row + 1)), expected)
                    << "row " << row;
            }
        };
        cases.push_back(c);
    }
    return cases;
}

class Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, BtmScreenAndDac) {
    const DecodeCase& c = GetParam();
    static const Dac defaults = DefaultDac();
    TempDir dir;
    const ConverterRun run = ConvertPicture(c.file);
    ASSERT_EQ(run.exitCode, c.exitCode) << run.console;
    if (c.exitCode != 0) {
        EXPECT_FALSE(run.btm);
        EXPECT_NE(run.console.find("Runtime error 100 at "), std::string::npos) << run.console;
        EXPECT_EQ(run.mode, pc::ModeGraphics);
        return;
    }
    ASSERT_TRUE(run.btm);
    ASSERT_EQ(run.btm->size(), 64769u);
    EXPECT_EQ(Bytes(run.btm->begin(), run.btm->begin() + 768), Bytes(c.table.begin(), c.table.end()));
    EXPECT_EQ(Bytes(run.btm->begin() + 768, run.btm->end()), c.picture);
    const std::size_t written = 3 * static_cast<std::size_t>(c.dacEntries);
    EXPECT_EQ(Bytes(run.dac.begin(), run.dac.begin() + written), Bytes(c.table.begin(), c.table.begin() + written));
    EXPECT_EQ(Bytes(run.dac.begin() + written, run.dac.end()), Bytes(defaults.begin() + written, defaults.end()));
    if (c.more) c.more(run);
}

INSTANTIATE_TEST_SUITE_P(Pictures, Decode, ::testing::ValuesIn(DecodeCases()),
                         [](const ::testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

}  // namespace
