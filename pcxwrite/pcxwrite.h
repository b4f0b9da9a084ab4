// Palette pictures as PCX files the way readers expect them: version 5,
// 8 bits in one plane, run-length encoded, and the 256-colour palette behind
// the marker byte 12 at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image/image.h"

namespace pcxwrite {

// Readers that size their page from the resolution divide by it.
constexpr std::uint16_t Dpi = 72;
constexpr std::uint8_t Version = 5;  // 3.0 and later: a 256-colour palette may follow
constexpr std::uint8_t RunLengthEncoded = 1;
constexpr std::uint8_t ColourPalette = 1;  // the header's palette information
constexpr std::uint32_t MaxSide = 65535;   // Xmax and Ymax are words

// The encoded bytes of one line of `bytesPerLine` bytes: runs of up to 63,
// none across the line's end, and a byte of 192..255 as a run of one.
// `into` must have room for 2 x bytesPerLine; returns the bytes put.
std::size_t EncodeLine(const std::uint8_t* line, std::size_t bytesPerLine, std::uint8_t* into);

// The even line length PCX readers take: width, or width + 1 with a 0 byte
// at each line's end.
constexpr std::size_t BytesPerLine(std::uint32_t width) { return width + (width & 1); }

// The whole file of a palette image (image.indexed), its palette filled up
// to 256 entries with black. False with the reason when the image is too
// large for the format's words.
bool Encode(const image::Image& image, std::vector<std::uint8_t>& pcx, std::string& why);

}  // namespace pcxwrite
