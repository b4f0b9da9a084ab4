// Reading a PCX picture: header, palette and run-length-encoded lines.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/host/files.h"
#include "platform/pc/pc.h"

namespace pcx {

constexpr std::uint8_t PaletteMarker = 12;
constexpr std::uint32_t PictureBufferBytes = pc::FrameBytes + 1;

// The header's fields by offset; words are little-endian. Readers and
// writers of the format both go by this one table.
namespace field {
constexpr std::size_t Manufacturer = 0;
constexpr std::size_t Version = 1;
constexpr std::size_t Encoding = 2;
constexpr std::size_t BitsPerPixel = 3;
constexpr std::size_t Xmin = 4;
constexpr std::size_t Ymin = 6;
constexpr std::size_t Xmax = 8;
constexpr std::size_t Ymax = 10;
constexpr std::size_t HorizontalDpi = 12;
constexpr std::size_t VerticalDpi = 14;
constexpr std::size_t Colormap = 16;  // 16 entries of red, green, blue
constexpr std::size_t Planes = 65;
constexpr std::size_t BytesPerLine = 66;
constexpr std::size_t PaletteInfo = 68;
}  // namespace field
constexpr std::size_t HeaderBytes = 128;
constexpr std::size_t ColormapEntries = 16;
constexpr std::uint8_t ZsoftManufacturer = 10;
// A code byte with both top bits set is a run of its low six bits' count.
constexpr std::uint8_t RunMark = 0xC0;
constexpr int MaxRun = 0x3F;
constexpr std::size_t PaletteBytes = 768;  // behind the marker, 8-bit components
constexpr int LastDecodedLine = 255;       // DecodeLine takes 8-bit line numbers

extern host::files::File PcxFile;
extern std::array<std::uint8_t, HeaderBytes> PcxHeader;
extern std::array<std::uint8_t, PaletteBytes> PaletteTable;
extern std::uint8_t* PictureBuffer;  // PictureBufferBytes, owned by the main program
// The size of PcxFile in bytes, asked of the system once per run.
extern std::uint64_t PcxFileSize;
extern bool PcxFileSizeKnown;

std::int16_t HeaderWord(std::size_t offset);
std::int16_t Ymin();
std::int16_t Ymax();
std::int16_t BytesPerLine();

bool ReadPcxHeader();
bool LoadPalette();
// Returns what LoadPalette did: whether the 256-colour palette was found.
bool ApplyPalette();
void DecodeLine(std::uint8_t line);

}  // namespace pcx
