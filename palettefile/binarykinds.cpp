// The palettes in binary files: Adobe colour tables, raw 6-bit and 8-bit
// tables, palette PNGs, and the palettes of .btm and 256-colour PCX pictures.
#include <algorithm>

#include "converter/pcx.h"
#include "palettefile/kinds.h"
#include "pngfile/pngfile.h"

namespace palettefile::kinds {

namespace {

// A 256-colour PCX picture ends with a marker byte and 768 palette bytes,
// after its header and at least one byte of pixels.
constexpr std::size_t PcxPaletteFromEnd = RawBytes + 1;
constexpr std::uint32_t MaxPngSide = 4096;
constexpr std::string_view PngSignature = "\x89PNG\r\n\x1a\n";

// 768 bytes of red, green and blue, 6-bit or 8-bit.
bool ReadTable(const std::uint8_t* data, int count, bool sixBit, Palette& out, std::string& reason) {
    // Cleared before the bytes are checked, so a table refused below leaves an empty palette and
    // not the caller's old one.
    out = Palette{};
    // Only the 3 * count bytes in use are checked. A byte of 64 or more would not fit the DAC's 6
    // bits, so the whole table is refused instead of clipped.
    for (int i = 0; i < 3 * count; ++i)
        if (sixBit && data[i] > pc::DacMax) {
            reason = "byte " + std::to_string(i) + " is " + std::to_string(data[i]) +
                     ", more than the 63 of a 6-bit palette";
            return false;
        }
    for (int e = 0; e < count; ++e)
        for (int k = 0; k < 3; ++k) {
            const std::uint8_t v = data[3 * e + k];
            out.vga[e][k] = sixBit ? v : pc::DacFrom8(v);
        }
    out.count = count;
    return true;
}

// Shared by ReadVga and ReadRaw: kind chooses both the 6-bit check and the wording of the reason.
bool ReadRawTable(const std::uint8_t* data, std::size_t size, Kind kind, Palette& out, std::string& reason) {
    if (size != RawBytes) {
        reason = SizeReason(size, "768", kind);
        return false;
    }
    return ReadTable(data, MaxEntries, kind == Kind::Vga, out, reason);
}

// The 256 entries, past the count black, 6-bit or 8-bit.
void Table(const Palette& p, bool sixBit, std::uint8_t* into) {
    for (int e = 0; e < MaxEntries; ++e)
        for (int k = 0; k < 3; ++k) {
            // Whatever vga holds past count is ignored, so all 768 bytes of into are set, the
            // unused ones to zero.
            const std::uint8_t v = e < p.count ? p.vga[e][k] : 0;
            into[3 * e + k] = sixBit ? v : pc::DacTo8(v);
        }
}

bool AllSixBit(const std::uint8_t* data, std::size_t size) {
    return std::all_of(data, data + size, [](std::uint8_t v) { return v <= pc::DacMax; });
}

}  // namespace

bool IsPng(const std::uint8_t* data, std::size_t size) { return TextOf(data, size).starts_with(PngSignature); }

bool IsPcx(const std::uint8_t* data, std::size_t size) {
    // The size test must stay first, since the index in the last test would wrap round for a file
    // shorter than 769 bytes.
    return size >= pcx::HeaderBytes + PcxPaletteFromEnd && data[0] == pcx::ZsoftManufacturer &&
           data[size - PcxPaletteFromEnd] == pcx::PaletteMarker;
}

// The start of a PCX header (signature, version 0..5, run-length encoding)
// without the palette at the end: a picture of 16 colours or fewer.
bool IsPcxLackingPalette(const std::uint8_t* data, std::size_t size) {
    return size >= pcx::HeaderBytes && data[pcx::field::Manufacturer] == pcx::ZsoftManufacturer &&
           data[pcx::field::Version] <= 5 && data[pcx::field::Encoding] == 1;
}

bool IsBtm(const std::uint8_t*, std::size_t size) { return size == BtmFileBytes; }
bool IsAct(const std::uint8_t*, std::size_t size) { return size == ActCountedBytes; }
// Each table accepted here also satisfies IsRaw, so the order in which the two are asked decides
// how a dark 768-byte table is read. IsVga has to be asked first for it to count as 6-bit.
bool IsVga(const std::uint8_t* data, std::size_t size) { return size == RawBytes && AllSixBit(data, size); }
bool IsRaw(const std::uint8_t*, std::size_t size) { return size == RawBytes; }

bool ReadAct(const std::uint8_t* data, std::size_t size, Palette& out, std::string& reason) {
    if (size != RawBytes && size != ActCountedBytes) {
        reason = SizeReason(size, "768 or 772", Kind::Act);
        return false;
    }
    int count = MaxEntries;
    if (size == ActCountedBytes) {
        // High byte first, so 1, 0 means 256. A 768-byte file has no count and is taken as full.
        count = data[RawBytes] << 8 | data[RawBytes + 1];
        if (count == 0) {
            reason = "no palette entry (its count is 0)";
            return false;
        }
        if (count > MaxEntries) {
            reason = "more than 256 entries (its count is " + std::to_string(count) + ")";
            return false;
        }
    }
    return ReadTable(data, count, false, out, reason);
}

bool ReadVga(const std::uint8_t* data, std::size_t size, Palette& out, std::string& reason) {
    return ReadRawTable(data, size, Kind::Vga, out, reason);
}

bool ReadRaw(const std::uint8_t* data, std::size_t size, Palette& out, std::string& reason) {
    return ReadRawTable(data, size, Kind::Raw, out, reason);
}

bool ReadBtm(const std::uint8_t* data, std::size_t size, Palette& out, std::string& reason) {
    if (size != BtmFileBytes) {
        reason = SizeReason(size, std::to_string(BtmFileBytes).c_str(), Kind::Btm);
        return false;
    }
    return ReadTable(data, MaxEntries, true, out, reason);
}

// Makes its own checks instead of calling IsPcx, so that a file that is no PCX and a PCX without
// the palette get different reasons.
bool ReadPcx(const std::uint8_t* data, std::size_t size, Palette& out, std::string& reason) {
    if (size < pcx::HeaderBytes + PcxPaletteFromEnd || data[0] != pcx::ZsoftManufacturer) {
        reason = "not a PCX picture";
        return false;
    }
    if (data[size - PcxPaletteFromEnd] != pcx::PaletteMarker) {
        reason = "no 256-colour palette at the end of the PCX picture";
        return false;
    }
    return ReadTable(data + size - RawBytes, MaxEntries, false, out, reason);
}

// Unlike the readers built on ReadTable, this one does not clear out; the colours are added to the
// palette passed in, which should be empty.
bool ReadPng(const std::uint8_t* data, std::size_t size, Palette& out, std::string& reason) {
    pngfile::Wanted wanted;
    wanted.maxWidth = wanted.maxHeight = MaxPngSide;
    pngfile::Image image;
    if (!pngfile::ReadMemory(data, size, wanted, image, reason)) return false;
    Entries b{out};
    for (const pngfile::Colour& c : image.palette)
        if (!b.Add8(c.red, c.green, c.blue, {}, reason)) return false;
    return b.Done(reason);
}

bool WriteAct(const Palette& palette, Bytes& bytes, std::string&) {
    // Always with the count: a 768-byte table of dark colours would read as
    // a 6-bit palette.
    bytes.assign(ActCountedBytes, 0);
    Table(palette, false, bytes.data());
    // The two bytes that ReadAct joins again: 16 entries give 0, 16. It refuses 0 and more than
    // 256, so a palette outside 1..256 would make a file that it cannot read back.
    bytes[RawBytes] = static_cast<std::uint8_t>(palette.count >> 8);
    bytes[RawBytes + 1] = static_cast<std::uint8_t>(palette.count & 0xff);
    bytes[RawBytes + 2] = bytes[RawBytes + 3] = 0xff;  // no transparent entry
    return true;
}

// The count is lost in this kind and in WriteRaw's: a shorter palette is padded with black and
// reads back as 256 entries.
bool WriteVga(const Palette& palette, Bytes& bytes, std::string&) {
    bytes.assign(RawBytes, 0);
    Table(palette, true, bytes.data());
    return true;
}

bool WriteRaw(const Palette& palette, Bytes& bytes, std::string&) {
    bytes.assign(RawBytes, 0);
    Table(palette, false, bytes.data());
    return true;
}

bool WritePng(const Palette& palette, Bytes& bytes, std::string& reason) {
    // A 16x16 swatch, entry e at column e % 16 and row e / 16.
    pngfile::Image swatch;
    swatch.width = swatch.height = 16;
    for (int e = 0; e < MaxEntries; ++e) swatch.pixels.push_back(static_cast<std::uint8_t>(e));
    std::array<std::uint8_t, RawBytes> table{};
    Table(palette, false, table.data());
    // The table was widened to 8 bits by Table, so the PNG gets 256 full colours whatever the
    // palette's count.
    for (int e = 0; e < MaxEntries; ++e) swatch.palette.push_back({table[3 * e], table[3 * e + 1], table[3 * e + 2]});
    return pngfile::Write(swatch, bytes, reason);
}

// Unlike the other writers, this one needs btm to hold a whole picture on entry and replaces its
// first 768 bytes only. With the wrong size it returns before writing, and the bytes stay as they
// were.
bool WriteBtm(const Palette& palette, Bytes& btm, std::string& reason) {
    if (btm.size() != BtmFileBytes) {
        reason = SizeReason(btm.size(), std::to_string(BtmFileBytes).c_str(), Kind::Btm);
        return false;
    }
    Table(palette, true, btm.data());
    return true;
}

}  // namespace palettefile::kinds
