// Palette files in and out: GIMP, JASC, Adobe colour tables, raw 6-bit and
// 8-bit palettes, Paint.NET and hex lists, palette PNGs, and the palettes
// of .btm pictures and 256-colour PCX pictures. A palette is kept as the
// 6-bit DAC values that the VGA and a .btm hold; each reader turns 8-bit
// values into 6-bit ones with the one rule of the DAC (platform/pc/pc.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "converter/converter.h"
#include "pngfile/pngfile.h"
#include "screen/editorpalette.h"

namespace palettefile {

constexpr int MaxEntries = 256;
// Far more than any palette file: a palette PNG with its metadata, or a
// PCX picture with the palette at its end. A bigger file is not read.
constexpr std::uint64_t MaxFileBytes = pngfile::MaxFileBytes;
// A .btm picture: 768 palette bytes, the 320x200 pixels and a spare byte.
constexpr std::size_t BtmFileBytes = converter::BtmRecordBytes;

struct Palette {
    std::array<std::array<std::uint8_t, 3>, 256> vga{};  // 6-bit red, green, blue; entries past count black
    int count = 0;                                       // entries the file gave, 1..256
    std::array<std::string, 256> names{};                // where the kind holds names
    std::string title;                                   // GPL Name / comments where kept
    std::vector<std::string> comments;                   // GPL '#' and Paint.NET ';' lines, after the mark
    // The first line of the file (from 1) whose name, title or comment
    // holds a carriage return, which no text palette can write back; 0 for
    // none.
    struct {
        int name = 0, title = 0, comment = 0;
    } brokenAt;
};

// The kinds of palette file, one row each in Kinds().
enum class Kind { Gpl, Jasc, Act, Vga, Raw, PaintNet, Hex, Png, Btm, Pcx };

// What a kind writes of a palette beyond its colours, as KindRow::texts.
namespace texts {
constexpr unsigned Names = 1, Title = 2, Comments = 4;
}

using Bytes = std::vector<std::uint8_t>;

struct KindRow {
    Kind kind;
    const char* name;        // as --format and --in-format name it
    const char* extensions;  // of its files, "/" between; an output named so is written as this kind
    const char* what;        // in a reason
    bool keepsCount;         // a palette of fewer than 256 entries is written as it is, not padded with black
    unsigned texts;          // of texts:: the ones written
    // Whether the file is of this kind by its content: the rows are tried
    // in order, and the first whose test holds reads it. Null: only when named.
    bool (*detect)(const std::uint8_t* data, std::size_t size);
    // A file that has this kind's mark but lacks what is read, tried after
    // every row's `detect`, so that its reason says what it lacks.
    bool (*lacking)(const std::uint8_t* data, std::size_t size);
    bool (*read)(const std::uint8_t* data, std::size_t size, Palette& out, std::string& reason);
    // Null where palettes are not written as this kind. Where `into` is not
    // 0, the palette is written into an existing file of that many bytes,
    // which `bytes` holds; else `bytes` becomes the whole file.
    bool (*write)(const Palette& palette, Bytes& bytes, std::string& reason);
    std::size_t into;
};

// Every kind, in the order its content is tried.
std::span<const KindRow> Kinds();
const KindRow& RowOf(Kind kind);

// The kind that `name` names (a row's name); false for any other name.
bool KindNamed(const std::string& name, Kind& kind);
const char* KindName(Kind kind);
// The kind that an output file's extension asks for (a written kind's
// extensions, any letter case); false where the name says nothing.
bool KindOfOutput(const std::string& path, Kind& kind);

// Reads a palette of any kind, found from the content (inFormat "") or as
// named; the name "editor" gives tiledit's own 256 colours. False with a
// one-line reason; a file too big or out of memory is a reason too.
bool Load(const std::string& path, const std::string& inFormat, Palette& out, std::string& reason);
// The same from bytes in memory; `kind` tells what was found.
bool Parse(const std::uint8_t* data, std::size_t size, const std::string& inFormat, Palette& out, Kind& kind,
           std::string& reason);

// tiledit's own 256 colours, as the editor screen sets them.
Palette EditorColours();

// A palette file as the 256 colours that tiledit and tilecheck show tiles
// in: read as Load reads it, entries past its count black.
bool LoadColours(const std::string& path, editorpalette::Palette& colours, std::string& reason);
// A palette read already (from standard input, say) as those colours.
editorpalette::Palette ColoursOf(const Palette& palette);

// Whether a palette read from a file can be written as `kind`: false, with
// the line of the input and why, where a text that the kind keeps holds a
// carriage return. The reason is about the input, not the output.
bool Keeps(const Palette& palette, Kind kind, std::string& reason);

// The palette as a file of `kind` (see KindRow::write). Kinds that keep a
// count keep it; the others are padded to 256 entries with black.
// A kind written into an existing file (KindRow::into: a .btm picture, its
// pixels kept) takes that file's bytes in `bytes`.
bool Encode(const Palette& palette, Kind kind, Bytes& bytes, std::string& reason);

}  // namespace palettefile
