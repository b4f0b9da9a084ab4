// Palette files in and out: GIMP, JASC, Adobe colour tables, raw 6-bit and
// 8-bit palettes, Paint.NET and hex lists, palette PNGs, and the palettes
// of .btm pictures and 256-colour PCX pictures. A palette is kept as the
// 6-bit DAC values that the VGA and a .btm hold; each reader turns 8-bit
// values into 6-bit ones with the one rule of the DAC (platform/pc/pc.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "converter/converter.h"

namespace palettefile {

constexpr int MaxEntries = 256;
// A .btm picture: 768 palette bytes, the 320x200 pixels and a spare byte.
constexpr std::size_t BtmFileBytes = converter::BtmRecordBytes;

struct Palette {
    std::array<std::array<std::uint8_t, 3>, 256> vga{};  // 6-bit red, green, blue; entries past count black
    int count = 0;                                       // entries the file gave, 1..256
    std::array<std::string, 256> names{};                // where the kind holds names
    std::string title;                                   // GPL Name / comments where kept
    std::vector<std::string> comments;                   // GPL '#' and Paint.NET ';' lines, after the mark
};

// The kinds of palette file. Btm, Pcx and Editor are read only by content
// or name; Btm is also written, into an existing picture.
enum class Kind { Gpl, Jasc, Act, Vga, Raw, PaintNet, Hex, Png, Btm, Pcx, Editor };

// "gpl", "jasc", "act", "vga", "raw", "paintnet", "hex", "png" (and "btm",
// "pcx" for reading); false for any other name.
bool KindNamed(const std::string& name, Kind& kind);
const char* KindName(Kind kind);
// The kind an output file's extension asks for (.gpl .pal .act .txt .hex
// .png .btm, any letter case); false where the name says nothing.
bool KindOfOutput(const std::string& path, Kind& kind);

// Reads a palette of any input kind, found from the content (inFormat "" ) or as named;
// the name "editor" gives tiledit's own 256 colours. False with a one-line reason.
bool Load(const std::string& path, const std::string& inFormat, Palette& out, std::string& reason);
// The same from bytes in memory; `kind` tells what was found.
bool Parse(const std::uint8_t* data, std::size_t size, const std::string& inFormat, Palette& out, Kind& kind,
           std::string& reason);

// tiledit's own 256 colours, as the editor screen sets them.
Palette EditorColours();

// The palette as a file of `kind` (not Btm, Pcx or Editor). Kinds that hold
// a count keep it; the others are padded to 256 entries with black.
bool Encode(const Palette& palette, Kind kind, std::vector<std::uint8_t>& bytes, std::string& reason);
// The 768 palette bytes of a .btm picture replaced, its pixels kept.
bool IntoBtm(const Palette& palette, std::vector<std::uint8_t>& btm, std::string& reason);

}  // namespace palettefile
