// pcx2btm's misfit lines from the header alone: the size as the header
// describes it (its words unsigned, as the format defines them), or which
// bound is below the other; BytesPerLine where it is not what the width
// needs, with how the .btm's lines were taken from it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "converter/fit.h"
#include "converter/pcx.h"

namespace {

// Fills the converter's global header array with chosen values and checks the two texts that
// fit::FindMisfits makes of it, without reading a picture. A Header starts as the plain 320x200
// picture of 8 bits, and each case names just the fields that differ. Of clears and refills the
// array through Put before each call, so no case sees the values of the one before.
struct Header {
    std::uint16_t xmin = 0, ymin = 0, xmax = 319, ymax = 199, bytesPerLine = 320;
    std::uint8_t bits = 8;
};

// Stores a word low byte first, whatever the byte order of the machine: 40319 is 0x9D7F and goes
// in as 7F, 9D. The two bytes at `at` and `at` + 1 must lie in the header.
void Put(std::size_t at, std::uint16_t value) {
    pcx::PcxHeader[at] = static_cast<std::uint8_t>(value & 0xFF);
    pcx::PcxHeader[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

fit::Misfits Of(const Header& h) {
    // The array is shared, so fields that are not set below must not keep old values.
    pcx::PcxHeader.fill(0);
    pcx::PcxHeader[pcx::field::Manufacturer] = pcx::ZsoftManufacturer;
    pcx::PcxHeader[pcx::field::BitsPerPixel] = h.bits;
    pcx::PcxHeader[pcx::field::Planes] = 1;
    Put(pcx::field::Xmin, h.xmin);
    Put(pcx::field::Ymin, h.ymin);
    Put(pcx::field::Xmax, h.xmax);
    Put(pcx::field::Ymax, h.ymax);
    Put(pcx::field::BytesPerLine, h.bytesPerLine);
    return fit::FindMisfits(true);
}

TEST(Misfits, SizeAndBytesPerLine) {
    const std::string zeros = "no line was decoded, the .btm holds zeros";
    // Bounds are inclusive and unsigned: 40000 to 40319 is 320 wide and fits, and Xmax 65535 gives
    // 65536, one more than a 16-bit word holds. The bytes a line needs follow from width and bits:
    // 320 * 4 / 8 = 160, and 320 / 8 = 40 for 1 bit. Ymax below Ymin leaves no line to decode,
    // while Xmax below Xmin still leaves 200.
    struct Case {
        const char* label;
        Header header;
        std::string size, lines;
    } cases[] = {
        {"fits", {}, "", ""},
        {"BytesPerLine 0", {.bytesPerLine = 0}, "", "BytesPerLine is 0 for a width of 320; " + zeros},
        {"BytesPerLine 100", {.bytesPerLine = 100}, "",
         "BytesPerLine is 100 for a width of 320; the .btm holds its 20000 decoded bytes: its 200 lines of 100 bytes, "
         "one after another, then zeros"},
        {"BytesPerLine 321", {.bytesPerLine = 321}, "",
         "BytesPerLine is 321 for a width of 320; the .btm holds its first 64000 decoded bytes: the top 199 lines of "
         "321 bytes and 121 of the next, one after another"},
        {"BytesPerLine 322, a padded line", {.bytesPerLine = 322}, "",
         "BytesPerLine is 322 for a width of 320; the .btm holds its first 64000 decoded bytes: the top 198 lines of "
         "322 bytes and 244 of the next, one after another"},
        {"BytesPerLine past the signed range", {.bytesPerLine = 65535}, "",
         "BytesPerLine is 65535 for a width of 320, more than the 32767 that a line can have; " + zeros},
        {"4 bits a pixel, short lines", {.bytesPerLine = 100, .bits = 4}, "",
         "BytesPerLine is 100 for a width of 320 (160 bytes at 4 bits a pixel); the .btm holds its 20000 decoded "
         "bytes: its 200 lines of 100 bytes, one after another, then zeros"},
        {"1 bit a pixel, the lines it needs", {.bytesPerLine = 40, .bits = 1}, "", ""},
        {"65535x65535", {.xmax = 65534, .ymax = 65534, .bytesPerLine = 65535}, "65535x65535, not 320x200; " + zeros,
         ""},
        {"the widest header", {.xmax = 65535, .bytesPerLine = 320}, "65536x200, not 320x200; the .btm holds its 64000 "
         "decoded bytes: its 200 lines of 320 bytes, one after another", "BytesPerLine is 320 for a width of 65536"},
        {"bounds far from 0", {.xmin = 40000, .ymin = 1000, .xmax = 40319, .ymax = 1199}, "", ""},
        {"Xmax below Xmin", {.xmin = 5, .xmax = 0},
         "Xmax 0 is below Xmin 5: no size, not 320x200; the .btm holds its 64000 decoded bytes: its 200 lines of 320 "
         "bytes, one after another",
         ""},
        {"Ymax below Ymin", {.ymin = 10, .ymax = 3, .bytesPerLine = 322},
         "Ymax 3 is below Ymin 10: no size, not 320x200; " + zeros, "BytesPerLine is 322 for a width of 320"},
        {"both below", {.xmin = 5, .ymin = 10, .xmax = 0, .ymax = 3},
         "Xmax 0 is below Xmin 5 and Ymax 3 is below Ymin 10: no size, not 320x200; " + zeros, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fit::Misfits m = Of(c.header);
        EXPECT_EQ(m.size, c.size);
        // What the .btm holds is told once: if the size text has it, as for the widest header, the
        // text on BytesPerLine stops after the two numbers.
        EXPECT_EQ(m.lines, c.lines);
    }
}

}  // namespace
