// What the kinds' readers and writers share: private to palettefile/. Each
// reader, writer and content test is named in the kind's row
// (palettefile.cpp); the text kinds are in textkinds.cpp, the binary ones in
// binarykinds.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "palettefile/palettefile.h"
#include "platform/pc/pc.h"

namespace palettefile::kinds {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t RawBytes = 3 * MaxEntries;       // 768
constexpr std::size_t ActCountedBytes = RawBytes + 4;  // the count and the transparent entry
static_assert(BtmFileBytes == RawBytes + pc::FrameBytes + 1);

inline std::string_view TextOf(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// "N bytes, not the WANTED of WHAT", for a file of a fixed size.
inline std::string SizeReason(std::size_t size, const char* wanted, Kind kind) {
    return std::to_string(size) + " bytes, not the " + wanted + " of " + RowOf(kind).what;
}

// Entries as a reader finds them, in order.
struct Entries {
    Palette& out;

    // An entry of 8-bit components.
    bool Add8(int red, int green, int blue, std::string_view name, std::string& reason) {
        if (out.count == MaxEntries) {
            reason = "more than 256 entries";
            return false;
        }
        const int e = out.count++;
        out.vga[e] = {pc::DacFrom8(static_cast<std::uint8_t>(red)), pc::DacFrom8(static_cast<std::uint8_t>(green)),
                      pc::DacFrom8(static_cast<std::uint8_t>(blue))};
        out.names[e] = std::string(name);
        return true;
    }

    bool Done(std::string& reason) const {
        if (out.count > 0) return true;
        reason = "no palette entry";
        return false;
    }
};

// Content tests, each of the whole file.
bool IsGpl(const std::uint8_t* data, std::size_t size);
bool IsJasc(const std::uint8_t* data, std::size_t size);
bool IsPaintNet(const std::uint8_t* data, std::size_t size);
bool IsHex(const std::uint8_t* data, std::size_t size);
bool IsPng(const std::uint8_t* data, std::size_t size);
bool IsPcx(const std::uint8_t* data, std::size_t size);
bool IsPcxLackingPalette(const std::uint8_t* data, std::size_t size);
bool IsBtm(const std::uint8_t* data, std::size_t size);
bool IsAct(const std::uint8_t* data, std::size_t size);
bool IsVga(const std::uint8_t* data, std::size_t size);
bool IsRaw(const std::uint8_t* data, std::size_t size);

bool ReadGpl(const std::uint8_t* data, std::size_t size, Palette& out, std::string& reason);
bool ReadJasc(const std::uint8_t* data, std::size_t size, Palette& out, std::string& reason);
bool ReadPaintNet(const std::uint8_t* data, std::size_t size, Palette& out, std::string& reason);
bool ReadHex(const std::uint8_t* data, std::size_t size, Palette& out, std::string& reason);
bool ReadPng(const std::uint8_t* data, std::size_t size, Palette& out, std::string& reason);
bool ReadPcx(const std::uint8_t* data, std::size_t size, Palette& out, std::string& reason);
bool ReadBtm(const std::uint8_t* data, std::size_t size, Palette& out, std::string& reason);
bool ReadAct(const std::uint8_t* data, std::size_t size, Palette& out, std::string& reason);
bool ReadVga(const std::uint8_t* data, std::size_t size, Palette& out, std::string& reason);
bool ReadRaw(const std::uint8_t* data, std::size_t size, Palette& out, std::string& reason);

bool WriteGpl(const Palette& palette, Bytes& bytes, std::string& reason);
bool WriteJasc(const Palette& palette, Bytes& bytes, std::string& reason);
bool WritePaintNet(const Palette& palette, Bytes& bytes, std::string& reason);
bool WriteHex(const Palette& palette, Bytes& bytes, std::string& reason);
bool WritePng(const Palette& palette, Bytes& bytes, std::string& reason);
bool WriteBtm(const Palette& palette, Bytes& bytes, std::string& reason);
bool WriteAct(const Palette& palette, Bytes& bytes, std::string& reason);
bool WriteVga(const Palette& palette, Bytes& bytes, std::string& reason);
bool WriteRaw(const Palette& palette, Bytes& bytes, std::string& reason);

}  // namespace palettefile::kinds
