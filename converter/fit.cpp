#include "converter/fit.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "converter/pcx.h"
#include "platform/pc/pc.h"

namespace fit {

namespace {

constexpr std::int64_t PictureBytes = pc::FrameBytes;

std::string Plural(long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Which of the picture's decoded bytes land in the .btm: the lines go one
// after another, BytesPerLine apart, and what passes the 64000 bytes is
// dropped (as the decoder does it).
std::string WhatWasTaken(long height) {
    const std::int64_t perLine = pcx::BytesPerLine();
    // The line number is capped as in the decoding loop: a height of 480 gives 479, cut to 255, so
    // 256 lines count.
    const long lastLine = std::min<long>(static_cast<std::int16_t>(pcx::Ymax() - pcx::Ymin()), pcx::LastDecodedLine);
    if (perLine <= 0 || lastLine < 0) return "no line was decoded, the .btm holds zeros";
    // With 256 lines of 640 bytes, 163840 are decoded and 64000 taken: the top 100 lines, rest 0.
    const std::int64_t decoded = (lastLine + 1) * perLine;
    const std::int64_t taken = std::min(decoded, PictureBytes);
    const std::int64_t wholeLines = taken / perLine, rest = taken % perLine;
    // The height counts as well: 300 lines of 200 bytes stop at 256, and those 51200 bytes fit but
    // are not the whole picture.
    const bool all = lastLine + 1 == height && decoded <= PictureBytes;
    std::string what = "the .btm holds " + std::string(all ? "its " : "its first ") + std::to_string(taken) +
                       " decoded bytes: " + (all ? "its " : "the top ") + Plural(wholeLines, "line", "lines") +
                       " of " + std::to_string(perLine) + " bytes";
    if (rest != 0) what += " and " + std::to_string(rest) + " of the next";
    what += ", one after another";
    if (taken < PictureBytes) what += ", then zeros";
    return what;
}

std::string Colours(int bits) {
    // Keeps the shift below small: 8 bits in 3 planes read "24-bit colour", 1 bit in 4 planes "16
    // colours".
    if (bits == 0 || bits >= 15) return std::to_string(bits) + "-bit colour";
    return std::to_string(1L << bits) + " colours";
}

// A word of the header as the format defines it: unsigned.
long Word(std::size_t offset) { return static_cast<std::uint16_t>(pcx::HeaderWord(offset)); }

// The header's extent from `first` to `last`, both included; -1 where the
// last is below the first, which `fault` then says.
long Extent(std::size_t first, std::size_t last, const char* firstName, const char* lastName, std::string& fault) {
    if (Word(last) >= Word(first)) return Word(last) - Word(first) + 1;
    fault += (fault.empty() ? "" : " and ") + std::string(lastName) + " " + std::to_string(Word(last)) + " is below " +
             firstName + " " + std::to_string(Word(first));
    return -1;
}

// The largest BytesPerLine that the decoder takes as a length: it counts
// the columns as a signed 16-bit number.
constexpr long MaxLineBytes = 32767;

// What a line of the picture's width takes at its bits per pixel, each of
// its planes apart.
long LineBytes(long width, int bits) { return (width * bits + 7) / 8; }

}  // namespace

Misfits FindMisfits(bool paletteFound) {
    Misfits misfits;
    std::string fault;
    const long width = Extent(pcx::field::Xmin, pcx::field::Xmax, "Xmin", "Xmax", fault);
    const long height = Extent(pcx::field::Ymin, pcx::field::Ymax, "Ymin", "Ymax", fault);
    if (!fault.empty())
        misfits.size = fault + ": no size, not 320x200; " + WhatWasTaken(height);
    else if (width != pc::FrameWidth || height != pc::FrameHeight)
        misfits.size = std::to_string(width) + "x" + std::to_string(height) + ", not 320x200; " + WhatWasTaken(height);

    const int bits = pcx::PcxHeader[pcx::field::BitsPerPixel], planes = pcx::PcxHeader[pcx::field::Planes];
    if (bits != 8 || planes != 1)
        misfits.kind = Colours(bits * planes) + " (" + Plural(bits, "bit", "bits") + " in " +
                       Plural(planes, "plane", "planes") +
                       "), not 256 colours in 8 bits and one plane; its bytes were taken as 256-colour pixels";

    // The lines are taken BytesPerLine apart whatever the width: a longer
    // one runs on into the next row of the .btm, a shorter one leaves the
    // rest of its row to the next line.
    const long perLine = Word(pcx::field::BytesPerLine);
    if (width >= 0 && perLine != LineBytes(width, bits)) {
        misfits.lines = "BytesPerLine is " + std::to_string(perLine) + " for a width of " + std::to_string(width);
        if (bits != 8)
            misfits.lines += " (" + Plural(LineBytes(width, bits), "byte", "bytes") + " at " + Plural(bits, "bit", "bits") +
                             " a pixel)";
        if (perLine > MaxLineBytes)
            misfits.lines += ", more than the " + std::to_string(MaxLineBytes) + " that a line can have";
        if (misfits.size.empty()) misfits.lines += "; " + WhatWasTaken(height);
    }

    if (!paletteFound)
        misfits.palette =
            "no 256-colour palette at its end (no byte 12 before the last 768 bytes); the .btm has the header's 16 "
            "colours as entries 0 to 15 and black for the others";
    return misfits;
}

void WriteMisfits(const std::string& fileName, bool paletteFound) {
    const Misfits misfits = FindMisfits(paletteFound);
    for (const std::string* line : {&misfits.size, &misfits.lines, &misfits.kind, &misfits.palette})
        if (!line->empty()) std::fprintf(stderr, "pcx2btm: %s: %s\n", fileName.c_str(), line->c_str());
}

}  // namespace fit
