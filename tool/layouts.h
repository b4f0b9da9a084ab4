// Sets and .btm pictures as palette images and back, whatever file the
// image comes from or goes to: the layouts, the palette's 6-bit and 8-bit
// forms, and the editor's nearest colour.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "converter/converter.h"
#include "converter/pcx.h"
#include "tileset/tileset.h"
#include "platform/pc/pc.h"
#include "image/image.h"

namespace layouts {

// 6-bit DAC components and 8-bit PNG components, by the DAC's one rule each
// way: a 6-bit value goes through 8 bits and comes back as it was.
constexpr std::uint8_t To8(std::uint8_t v6) { return pc::DacTo8(v6); }
constexpr std::uint8_t To6(std::uint8_t v8) { return pc::DacFrom8(v8); }
using pc::DacMax;

// --- Tile sheets: the 20 tiles in rows of `columns`, tile t at column
// t % columns and row t / columns, cells past the last tile index 0.
using SetBytes = std::array<std::uint8_t, tileset::SetFileBytes>;
constexpr int DefaultColumns = 5;
constexpr int MaxColumns = tileset::TileCount;
constexpr int SheetRows(int columns) { return (tileset::TileCount + columns - 1) / columns; }
constexpr std::uint32_t MaxSheetSide = static_cast<std::uint32_t>(tileset::TileSide * tileset::TileCount);

// The editor's palette as 8-bit colours; `transparent` gives entry 0 an
// alpha of 0.
image::Image SheetFromSet(const SetBytes& set, int columns, bool transparent);
// Whether width x height is a sheet, and of how many columns.
bool SheetColumns(std::uint32_t width, std::uint32_t height, int& columns, std::string& why);
// A palette sheet gives its indices as they are, or with byColour the
// editor's nearest colour of each pixel's entry; an RGBA sheet always the
// nearest colour. A pixel whose alpha is 0 is index 0 when mapped.
bool SetFromSheet(const image::Image& sheet, SetBytes& set, bool byColour, std::string& why);
// The entries that the set's pixels use whose colour in the sheet's palette,
// taken to 6 bits, is not the editor's: how many, and the first (-1: none).
int EntriesUnlikeEditor(const image::Image& sheet, const SetBytes& set, int& first);
std::uint8_t NearestEditorColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// --- Pictures: a .btm is 256 palette entries of 6-bit red, green and blue,
// the 320x200 pixels row by row, then a spare byte, kept in a text chunk.
using BtmBytes = std::array<std::uint8_t, converter::BtmRecordBytes>;
constexpr std::size_t BtmPaletteBytes = converter::BtmRecordBytes - pcx::PictureBufferBytes;
constexpr std::size_t BtmSpareAt = converter::BtmRecordBytes - 1;
constexpr const char* SpareByteKeyword = "btm spare byte";
static_assert(BtmPaletteBytes == 256 * 3 && BtmSpareAt == BtmPaletteBytes + pc::FrameBytes);

// `clamped` tells whether a component above 63 was taken as 63.
image::Image PictureFromBtm(const BtmBytes& btm, bool& clamped);
bool PictureSize(std::uint32_t width, std::uint32_t height, std::string& why);
// A palette picture keeps its indices; an RGB or grey one (RGBA, every pixel
// opaque) of at most 256 colours takes them in the order in which they first
// appear, row by row from the top, each row from the left.
bool BtmFromPicture(const image::Image& picture, BtmBytes& btm, std::string& why);
bool IndexColours(image::Image& picture, std::string& why);

// --- Previews: a palette image scaled nearest-neighbour to fit in `side` by
// `side` pixels with its aspect kept. Enlarged only by a whole multiple, so
// that every pixel stays a square of the same size; made smaller to the
// largest size that fits, each pixel taking the source pixel under its
// centre. The palette and texts are kept.
constexpr int MaxPreviewSide = 4096;
image::Image Fitted(const image::Image& image, int side);

}  // namespace layouts
