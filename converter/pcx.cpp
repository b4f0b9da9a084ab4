#include "converter/pcx.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/pc/pc.h"

namespace pcx {

host::files::File PcxFile;
std::array<std::uint8_t, 128> PcxHeader{};
std::array<std::uint8_t, 768> PaletteTable{};
std::uint8_t* PictureBuffer = nullptr;
std::uint64_t PcxFileSize = 0;
bool PcxFileSizeKnown = false;

namespace {

constexpr std::uint64_t PaletteProbeDistance = 1 + PaletteBytes;  // the marker byte, then the palette
constexpr int ShortRead = 100;

void CheckedSeek(std::uint64_t position) {
    if (int error = host::files::Seek(PcxFile, position); error != 0)
        pc::FatalStop(error);
}

[[noreturn, gnu::cold, gnu::noinline]] void ReadFailed(int error) { pc::FatalStop(error != 0 ? error : ShortRead); }

// One byte that the picture needs: a missing one is a fatal short read. The
// decoder takes every byte of the picture through here, so the usual case
// (the byte is in the read-ahead buffer) stays inline.
[[gnu::always_inline]] inline std::uint8_t ReadNeededByte() {
    std::uint8_t byte = 0;
    std::size_t got = 0;
    const int error = host::files::ReadByte(PcxFile, byte, got);
    if (error != 0 || got != 1) [[unlikely]]
        ReadFailed(error);
    return byte;
}

// The picture's size is asked once, when the palette is looked for; the
// decoder compares its position with it before every code byte.
std::uint64_t FileSize() {
    if (!PcxFileSizeKnown) {
        if (int error = host::files::Size(PcxFile, PcxFileSize); error != 0)
            pc::FatalStop(error);
        PcxFileSizeKnown = true;
    }
    return PcxFileSize;
}

// The decoder stops quietly at the end of the file, so it asks before each
// code byte whether one is left.
bool AtEndOfFile(std::uint64_t size) {
    std::uint64_t position = 0;
    if (int error = host::files::Position(PcxFile, position); error != 0)
        pc::FatalStop(error);
    return position >= size;
}

}  // namespace

std::int16_t HeaderWord(std::size_t offset) {
    return static_cast<std::int16_t>(PcxHeader[offset] | (PcxHeader[offset + 1] << 8));
}

std::int16_t Ymin() { return HeaderWord(field::Ymin); }
std::int16_t Ymax() { return HeaderWord(field::Ymax); }
std::int16_t BytesPerLine() { return HeaderWord(field::BytesPerLine); }

bool ReadPcxHeader() {
    // A short header keeps the zeros it had, so an empty file fails the
    // identification test below rather than stopping the program.
    std::size_t got = 0;
    int error = host::files::Read(PcxFile, PcxHeader.data(), PcxHeader.size(), got);
    return error == 0 && PcxHeader[field::Manufacturer] == ZsoftManufacturer;
}

bool LoadPalette() {
    std::uint64_t remembered = 0;
    if (int error = host::files::Position(PcxFile, remembered); error != 0)
        pc::FatalStop(error);
    const std::uint64_t size = FileSize();

    // A file shorter than the probe distance puts the probe before its
    // start, where no byte can be read.
    if (size < PaletteProbeDistance)
        pc::FatalStop(ShortRead);
    CheckedSeek(size - PaletteProbeDistance);
    const std::uint8_t marker = ReadNeededByte();

    bool complete = false;
    if (marker == PaletteMarker) {
        std::size_t got = 0;
        if (int error = host::files::Read(PcxFile, PaletteTable.data(), PaletteTable.size(), got); error != 0)
            pc::FatalStop(error);
        complete = got == PaletteTable.size();
        CheckedSeek(remembered);
        for (auto& component : PaletteTable)
            component = pc::DacFrom8(component);
    } else {
        // The 16-colour header palette; the entries above it stay as they
        // are, which is zero since nothing else writes them.
        for (std::size_t i = 0; i < 3 * ColormapEntries; ++i)
            PaletteTable[i] = pc::DacFrom8(PcxHeader[field::Colormap + i]);
        CheckedSeek(remembered);
    }
    return complete;
}

bool ApplyPalette() {
    const bool complete = LoadPalette();
    const int last = complete ? 255 : static_cast<int>(ColormapEntries) - 1;
    // Entry 0 is written as well: the .btm file stores its value, so the
    // picture on the screen should show it the same way.
    for (int entry = last; entry >= 0; --entry) {
        pc::OutPort(pc::DacWriteIndex, static_cast<std::uint8_t>(entry));
        for (int component = 0; component < 3; ++component)
            pc::OutPort(pc::DacData, PaletteTable[3 * entry + component]);
    }
    return complete;
}

namespace {

// A byte or a run at offset `at` of the buffer: what would land past its
// end is dropped.
void StoreByte(std::int32_t at, std::uint8_t value) {
    if (static_cast<std::uint32_t>(at) < PictureBufferBytes) PictureBuffer[at] = value;
}

void StoreRun(std::int32_t at, std::int32_t count, std::uint8_t value) {
    if (static_cast<std::uint32_t>(at) >= PictureBufferBytes) return;
    std::memset(PictureBuffer + at, value, std::min<std::uint32_t>(count, PictureBufferBytes - at));
}

}  // namespace

void DecodeLine(std::uint8_t line) {
    const std::int32_t bytesPerLine = BytesPerLine();
    // Worked out in full width, so that a header promising more than the
    // buffer holds cannot wrap a line back over the start of the buffer.
    // Within the loop the line length is positive, so neither is negative.
    const std::int32_t start = static_cast<std::int32_t>(line) * bytesPerLine;

    // The column is kept wide too: with a line length near the top of the
    // signed range a run would otherwise wrap it negative, and the line would
    // go on storing in front of its start.
    std::int32_t x = 0;
    const std::uint64_t size = bytesPerLine > 0 ? FileSize() : 0;
    while (x < bytesPerLine) {
        // The codes whose bytes are all in the read-ahead buffer, before the
        // end of the file, are taken in place: nearly every code.
        host::files::Ahead ahead = host::files::Buffered(PcxFile);
        const std::uint64_t left = size > PcxFile.position ? size - PcxFile.position : 0;
        if (static_cast<std::uint64_t>(ahead.to - ahead.from) > left) ahead.to = ahead.from + left;
        const std::uint8_t* p = ahead.from;
        while (x < bytesPerLine && p != ahead.to) {
            const std::uint8_t b = *p;
            if ((b & RunMark) != RunMark) {
                StoreByte(start + x, b);
                x += 1;
                p += 1;
                continue;
            }
            if (ahead.to - p < 2) break;
            const std::int32_t count = b & MaxRun;
            StoreRun(start + x, count, p[1]);
            x += count;
            p += 2;
        }
        host::files::Skip(PcxFile, static_cast<std::size_t>(p - ahead.from));
        if (x >= bytesPerLine) return;

        // One code through the file services: the buffer is filled again,
        // the file ends, or a fault is armed.
        if (AtEndOfFile(size))
            return;
        const std::uint8_t b = ReadNeededByte();
        if ((b & RunMark) == RunMark) {
            const std::int32_t count = b & MaxRun;
            StoreRun(start + x, count, ReadNeededByte());
            x += count;
        } else {
            StoreByte(start + x, b);
            x += 1;
        }
    }
}

}  // namespace pcx
