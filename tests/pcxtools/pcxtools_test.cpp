// The PCX encoder: its runs at the edges of the format, the header fields
// that readers rely on, and whole pictures read back by pcx2btm's decoder.
#include <gtest/gtest.h>

#include <random>

#include "pcxwrite/pcxwrite.h"
#include "tests/support/converter_run.h"

namespace {

using namespace testing_support;

// The buffer gets two bytes for each input byte, the most a line can need: a high byte that stands
// alone becomes 0xC1 and itself. The second resize cuts the buffer to the length the encoder
// returns.
Bytes EncodeLine(const Bytes& line) {
    Bytes out(2 * line.size());
    out.resize(pcxwrite::EncodeLine(line.data(), line.size(), out.data()));
    return out;
}

Bytes Repeat(std::size_t n, std::uint8_t value) { return Bytes(n, value); }

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(PcxEncodeLine, RunsAtTheEdgesOfTheFormat) {
    struct Case {
        const char* label;
        Bytes line, encoded;
    };
    // A count byte is 0xC0 plus the run's length, so a run holds at most 63 bytes (0xFF). Any byte
    // from 192 up would be read as a count, so even alone it needs a count of one in front: 200
    // becomes 0xC1, 200, while 191 stands as it is.
    for (const Case& c : {
             Case{"63 equal bytes are one run", Repeat(63, 7), {0xFF, 7}},
             Case{"64 equal bytes: a full run and the last alone", Repeat(64, 7), {0xFF, 7, 7}},
             Case{"64 high bytes: the last as a run of one", Repeat(64, 200), {0xFF, 200, 0xC1, 200}},
             Case{"128 equal bytes: two full runs and a run of two", Repeat(128, 0), {0xFF, 0, 0xFF, 0, 0xC2, 0}},
             Case{"191 is a byte of its own", {191, 1}, {191, 1}},
             Case{"192 and 255 alone are runs of one", {192, 1, 255}, {0xC1, 192, 1, 0xC1, 255}},
             Case{"two equal bytes are a run", {5, 5, 6}, {0xC2, 5, 6}},
             Case{"the last byte of a line alone", Join({Repeat(5, 9), {3}}), {0xC5, 9, 3}},
             Case{"the last byte alone and high", Join({Repeat(5, 9), {254}}), {0xC5, 9, 0xC1, 254}},
         }) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(EncodeLine(c.line), c.encoded);
    }
}

// The seed alone decides the picture, since std::mt19937 gives the same sequence everywhere; a
// failure can be repeated.
image::Image Picture(std::uint32_t width, std::uint32_t height, std::uint32_t seed) {
    image::Image image;
    image.width = width;
    image.height = height;
    std::mt19937 random(seed);
    // Runs of random lengths, so that some of them reach a line's end.
    for (std::size_t i = 0; i < std::size_t{width} * height;) {
        // Lengths go from 1 to 80, so some runs pass the limit of 63 and must be split. The
        // minimum cuts the last run so that the pixels number exactly width times height.
        const std::size_t run = std::min<std::size_t>(random() % 80 + 1, std::size_t{width} * height - i);
        image.pixels.insert(image.pixels.end(), run, static_cast<std::uint8_t>(random()));
        i += run;
    }
    // The braces draw red, green and blue from left to right, which keeps the palette the same for
    // a seed.
    for (int e = 0; e < 256; ++e)
        image.palette.push_back({static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                                 static_cast<std::uint8_t>(random())});
    return image;
}

// Words are stored low byte first: 0x3F, 0x01 reads as 0x013F, or 319.
std::uint16_t Word(const Bytes& file, std::size_t at) {
    return static_cast<std::uint16_t>(file[at] | (file[at + 1] << 8));
}

TEST(PcxEncode, HeaderAsReadersExpectIt) {
    // One even and one odd width: lines of 320 bytes stay 320, lines of 99 are padded to 100.
    for (const std::uint32_t width : {320u, 99u}) {
        SCOPED_TRACE(width);
        const image::Image image = Picture(width, 7, width);
        Bytes file;
        std::string why;
        ASSERT_TRUE(pcxwrite::Encode(image, file, why)) << why;
        EXPECT_EQ(file[0], 10);  // ZSoft
        EXPECT_EQ(file[1], 5);   // version 3.0, a 256-colour palette may follow
        EXPECT_EQ(file[2], 1);   // run-length encoded
        EXPECT_EQ(file[3], 8);   // bits per pixel
        EXPECT_EQ(Word(file, 4), 0);
        EXPECT_EQ(Word(file, 6), 0);
        // The header holds the last column and row, not the size: 319 for a width of 320, and 6
        // for the height of 7.
        EXPECT_EQ(Word(file, 8), width - 1);
        EXPECT_EQ(Word(file, 10), 6);
        EXPECT_NE(Word(file, 12), 0);  // the resolution, which some readers divide by
        EXPECT_NE(Word(file, 14), 0);
        for (std::size_t e = 0; e < 16; ++e) {
            EXPECT_EQ(file[16 + 3 * e], image.palette[e].red);
            EXPECT_EQ(file[16 + 3 * e + 1], image.palette[e].green);
            EXPECT_EQ(file[16 + 3 * e + 2], image.palette[e].blue);
        }
        EXPECT_EQ(file[64], 0);
        EXPECT_EQ(file[65], 1);                 // planes
        EXPECT_EQ(Word(file, 66), (width + 1) / 2 * 2);  // even
        EXPECT_EQ(Word(file, 68), 1);           // a colour palette
        EXPECT_EQ(Bytes(file.begin() + 70, file.begin() + 128), Bytes(58, 0));
        // The header takes 128 bytes, and the marker 12 with 256 colours of three bytes takes 769.
        // The test must stop here if the file is shorter, because the offsets below count back
        // from its end.
        ASSERT_GE(file.size(), 128u + 769u);
        EXPECT_EQ(file[file.size() - 769], 12);
        for (std::size_t e = 0; e < 256; ++e) {
            const std::size_t at = file.size() - 768 + 3 * e;
            EXPECT_EQ((Bytes{file[at], file[at + 1], file[at + 2]}),
                      (Bytes{image.palette[e].red, image.palette[e].green, image.palette[e].blue}));
        }
    }
}

// An odd width gets a 0 byte at each line's end, and no run crosses into the
// next line: each line decodes to exactly its bytes.
TEST(PcxEncode, LinesAreEncodedApartAndPaddedToEvenLengths) {
    image::Image image;
    image.width = 5;
    image.height = 3;
    // All three lines hold the same value, so an encoder that ran on past a line's end would show:
    // 15 equal bytes would make one run, 0xCF, 4.
    image.pixels = Repeat(15, 4);
    image.palette = {{1, 2, 3}};
    Bytes file;
    std::string why;
    ASSERT_TRUE(pcxwrite::Encode(image, file, why)) << why;
    const Bytes lines(file.begin() + 128, file.end() - 769);
    EXPECT_EQ(lines, Join({{0xC5, 4, 0}, {0xC5, 4, 0}, {0xC5, 4, 0}}));
    EXPECT_EQ(Bytes(file.end() - 768, file.end() - 765), (Bytes{1, 2, 3}));  // entries past the palette are black
    EXPECT_EQ(Bytes(file.end() - 765, file.end()), Bytes(765, 0));
}

TEST(PcxEncode, RefusesWhatThePcxWordsCannotHold) {
    // A width of 0 has no last column to store. For 65536 the last column, 65535, would still fit
    // a word, but the line length of 65536 would not.
    for (const auto& [width, height] : {std::pair{0u, 1u}, std::pair{1u, 0u}, std::pair{65536u, 1u}}) {
        image::Image image;
        image.width = width;
        image.height = height;
        Bytes file;
        std::string why;
        EXPECT_FALSE(pcxwrite::Encode(image, file, why)) << width << "x" << height;
        EXPECT_FALSE(why.empty());
    }
}

// pcx2btm's own decoder reads every picture back: the pixels as they were,
// the palette divided by 4.
TEST(PcxEncode, Pcx2btmReadsThePicturesBack) {
    TempDir dir;
    std::vector<image::Image> images;
    for (std::uint32_t seed = 1; seed <= 4; ++seed) images.push_back(Picture(320, 200, seed));
    image::Image single = Picture(320, 200, 9), flat = single;
    // Neighbours differ by 7, or by 8 across a line's end, so this picture has no run longer than
    // one.
    for (std::size_t i = 0; i < single.pixels.size(); ++i) single.pixels[i] = static_cast<std::uint8_t>(i * 7 + i / 320);
    // The opposite case: each line of 320 is five full runs and a run of 5, of a value that is
    // itself in the range of the count bytes.
    std::fill(flat.pixels.begin(), flat.pixels.end(), 255);
    images.push_back(single);
    images.push_back(flat);
    for (const image::Image& image : images) {
        Bytes file;
        std::string why;
        ASSERT_TRUE(pcxwrite::Encode(image, file, why)) << why;
        const ConverterRun run = ConvertPicture(file);
        ASSERT_EQ(run.exitCode, 0);
        ASSERT_TRUE(run.btm.has_value());
        // The expected file is 768 palette bytes, 64000 pixels and a closing 0, compared whole, so
        // a missing or extra byte fails too.
        Bytes want;
        for (const image::Colour& c : image.palette)
            want.insert(want.end(), {static_cast<std::uint8_t>(c.red >> 2), static_cast<std::uint8_t>(c.green >> 2),
                                     static_cast<std::uint8_t>(c.blue >> 2)});
        want.insert(want.end(), image.pixels.begin(), image.pixels.end());
        want.push_back(0);
        EXPECT_EQ(*run.btm, want);
    }
}

}  // namespace
