/*
 * Turns a palette image into a complete PCX file in memory. Encode checks the image, sizes the
 * buffer for the worst case, fills in the header, and then lets EncodeLine append one row after
 * another behind it. The marker and the palette follow wherever the last row ended, and the buffer
 * is cut to that length. A refused image leaves the caller's buffer untouched.
 */
#include "pcxwrite/pcxwrite.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "converter/pcx.h"

namespace pcxwrite {

namespace {

// Low byte first, whatever the host's byte order: 319 (0x13F) is stored as 3F 01. Bits above the
// low 16 are dropped.
void PutWord(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value & 0xFF);
    at[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

void PutColour(std::uint8_t* at, const image::Colour& colour) {
    at[0] = colour.red;
    at[1] = colour.green;
    at[2] = colour.blue;
}

}  // namespace

// The bytes 5 5 5 200 become C3 05 C1 C8: a run of three, then a lone 200 that needs a count.
std::size_t EncodeLine(const std::uint8_t* line, std::size_t bytesPerLine, std::uint8_t* into) {
    std::uint8_t* out = into;
    for (std::size_t x = 0; x < bytesPerLine;) {
        const std::uint8_t value = line[x];
        // Keeps the look-ahead inside the line and the count within its six bits; 70 equal bytes
        // become runs of 63 and 7.
        const std::size_t most = std::min<std::size_t>(pcx::MaxRun, bytesPerLine - x);
        std::size_t run = 1;
        while (run < most && line[x + run] == value) ++run;
        // A byte with both top bits set would read as a run's count.
        if (run > 1 || (value & pcx::RunMark) == pcx::RunMark) *out++ = static_cast<std::uint8_t>(pcx::RunMark | run);
        *out++ = value;
        x += run;
    }
    return static_cast<std::size_t>(out - into);
}

bool Encode(const image::Image& image, std::vector<std::uint8_t>& pcx, std::string& why) {
    // Zero has to be refused here, because the header stores width - 1 and height - 1, which would
    // wrap around.
    if (image.width == 0 || image.height == 0 || image.width > MaxSide || image.height > MaxSide) {
        why = std::to_string(image.width) + "x" + std::to_string(image.height) + " cannot be a PCX picture";
        return false;
    }
    if (!image.indexed || image.pixels.size() < static_cast<std::size_t>(image.width) * image.height) {
        why = "not a whole palette image";
        return false;
    }
    const std::size_t perLine = BytesPerLine(image.width);
    std::array<image::Colour, 256> palette{};
    // Entries past the 256th are left out.
    std::copy_n(image.palette.begin(), std::min<std::size_t>(image.palette.size(), palette.size()), palette.begin());

    // The most the lines can take: two bytes for every byte.
    pcx.assign(pcx::HeaderBytes + 2 * perLine * image.height + 1 + pcx::PaletteBytes, 0);
    // Header fields not set below keep the 0 from assign. The pointers into pcx stay valid because
    // nothing resizes it until the end.
    std::uint8_t* head = pcx.data();
    head[pcx::field::Manufacturer] = pcx::ZsoftManufacturer;
    head[pcx::field::Version] = Version;
    head[pcx::field::Encoding] = RunLengthEncoded;
    head[pcx::field::BitsPerPixel] = 8;
    PutWord(head + pcx::field::Xmax, image.width - 1);
    PutWord(head + pcx::field::Ymax, image.height - 1);
    PutWord(head + pcx::field::HorizontalDpi, Dpi);
    PutWord(head + pcx::field::VerticalDpi, Dpi);
    // Readers of 16-colour pictures take the header's palette: the first 16 entries.
    for (std::size_t e = 0; e < pcx::ColormapEntries; ++e) PutColour(head + pcx::field::Colormap + 3 * e, palette[e]);
    head[pcx::field::Planes] = 1;
    PutWord(head + pcx::field::BytesPerLine, static_cast<std::uint32_t>(perLine));
    PutWord(head + pcx::field::PaletteInfo, ColourPalette);

    std::uint8_t* out = head + pcx::HeaderBytes;
    // Only width bytes are copied in for each row, so the extra last byte stays 0 throughout.
    std::vector<std::uint8_t> padded(perLine, 0);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        const std::uint8_t* row = image.pixels.data() + static_cast<std::size_t>(y) * image.width;
        if (perLine != image.width) {
            std::memcpy(padded.data(), row, image.width);
            row = padded.data();
        }
        out += EncodeLine(row, perLine, out);
    }
    *out++ = pcx::PaletteMarker;
    for (const image::Colour& colour : palette) {
        PutColour(out, colour);
        out += 3;
    }
    pcx.resize(static_cast<std::size_t>(out - pcx.data()));
    return true;
}

}  // namespace pcxwrite
