// Reading a PCX picture: header, palette and run-length-encoded lines.
#pragma once

#include <array>
#include <cstdint>

#include "platform/host/files.h"
#include "platform/pc/pc.h"

namespace pcx {

constexpr std::uint8_t PaletteMarker = 12;
constexpr std::uint32_t PictureBufferBytes = pc::FrameBytes + 1;

extern pc::files::File PcxFile;
extern std::array<std::uint8_t, 128> PcxHeader;
extern std::array<std::uint8_t, 768> PaletteTable;
extern std::uint8_t* PictureBuffer;  // PictureBufferBytes, owned by the main program
// The size of PcxFile in bytes, asked of the system once per run.
extern std::uint64_t PcxFileSize;
extern bool PcxFileSizeKnown;

std::int16_t Ymin();
std::int16_t Ymax();
std::int16_t BytesPerLine();

bool ReadPcxHeader();
bool LoadPalette();
void ApplyPalette();
void DecodeLine(std::uint8_t line);

}  // namespace pcx
