/*
 * Turns palette files of several text and binary kinds into a Palette of 6-bit VGA values, and
 * back. Load reads a file whole and hands its bytes to Parse, which takes the kind from the
 * caller's format name or from Detect and then runs that kind's reader. The text and PNG readers
 * add colours through Entries, the fixed tables go through ReadTable, and Parse empties the
 * caller's Palette both before reading and after a failure. Encode goes the other way, with
 * WriteText for the text kinds and Table for the binary ones, while IntoBtm overwrites the palette
 * inside a picture already in memory.
 */
#include "palette/palettefile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <string_view>

#include "platform/host/wholefile.h"
#include "platform/pc/pc.h"
#include "pngtools/pngfile.h"
#include "screen/editorpalette.h"

namespace palettefile {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t RawBytes = 3 * MaxEntries;      // 768
constexpr std::size_t ActCountedBytes = RawBytes + 4;  // the count and the transparent entry
constexpr std::size_t BtmBytes = BtmFileBytes;
static_assert(BtmBytes == RawBytes + pc::FrameBytes + 1);
// A 256-colour PCX picture ends with a marker byte and 768 palette bytes,
// after its 128-byte header and at least one byte of pixels.
constexpr std::size_t PcxHeaderBytes = 128;
// Distance from the end of the file back to the marker byte: 768 palette bytes and the marker
// itself, 769.
constexpr std::size_t PcxPaletteFromEnd = RawBytes + 1;
constexpr std::uint8_t PcxPaletteMarker = 12;
constexpr std::uint8_t PcxSignature = 10;
// Far more than any palette file: a palette PNG with its metadata.
constexpr std::uint64_t MaxFileBytes = pngfile::MaxFileBytes;
constexpr std::uint32_t MaxPngSide = 4096;
constexpr std::string_view Bom = "\xEF\xBB\xBF";
constexpr std::string_view PngSignature = "\x89PNG\r\n\x1a\n";
constexpr std::string_view GplHeader = "GIMP Palette";
constexpr std::string_view JascHeader = "JASC-PAL";
constexpr std::string_view JascVersion = "0100";
constexpr std::string_view PaintNetHeader = "paint.net Palette File";
constexpr std::string_view PaintNetName = "Palette Name:";
constexpr std::string_view PaintNetColours = "Colors:";

struct KindEntry {
    Kind kind;
    const char* name;
    const char* extension;  // of an output that asks for this kind, or ""
    const char* what;       // in a reason
};
// One row for each Kind. An empty extension means that no output path selects the kind, and Editor
// stays last because EntryOf falls back to the last row.
constexpr std::array<KindEntry, 11> Kinds = {{
    {Kind::Gpl, "gpl", ".gpl", "a GIMP palette"},
    {Kind::Jasc, "jasc", ".pal", "a JASC palette"},
    {Kind::Act, "act", ".act", "an Adobe colour table"},
    {Kind::Vga, "vga", "", "a raw 6-bit palette"},
    {Kind::Raw, "raw", "", "a raw 8-bit palette"},
    {Kind::PaintNet, "paintnet", ".txt", "a Paint.NET palette"},
    {Kind::Hex, "hex", ".hex", "a hex list"},
    {Kind::Png, "png", ".png", "a palette PNG"},
    {Kind::Btm, "btm", ".btm", "a .btm picture"},
    {Kind::Pcx, "pcx", "", "a 256-colour PCX picture"},
    {Kind::Editor, "editor", "", "tiledit's palette"},
}};

const KindEntry& EntryOf(Kind kind) {
    for (const KindEntry& k : Kinds)
        if (k.kind == kind) return k;
    return Kinds.back();
}

std::string Lower(std::string text) {
    // The cast to unsigned char matters: tolower is undefined for the negative values that a
    // signed char gives for bytes above 0x7f.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A piece of the file inside a reason: one line, and short.
std::string Quoted(std::string_view text) {
    // Cut to 24 bytes, with control characters turned into '?', so that a binary file read as text
    // still gives a reason of one short line.
    std::string out(text.substr(0, 24));
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    if (text.size() > 24) out += "...";
    return "\"" + out + "\"";
}

// Strips spaces and tabs at both ends but a carriage return only at the back. The result is a view
// into the same storage, so it lives no longer than the text it came from.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// substr clamps to the length of s, so an s shorter than the prefix compares unequal instead of
// reading past its end.
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The text's lines, LF or CRLF, after a UTF-8 byte-order mark.
std::vector<std::string_view> Lines(std::string_view text) {
    if (StartsWith(text, Bom)) text.remove_prefix(Bom.size());
    std::vector<std::string_view> lines;
    // A final line end adds no empty line: "a\n" gives one line, "a\n\nb" gives three. The views
    // point into the caller's text, which must outlive them.
    while (!text.empty()) {
        const auto end = text.find('\n');
        // Without a further '\n', end is npos and substr takes all that is left, so a last line
        // without a line end is still kept.
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::string_view FirstLine(std::string_view text) {
    // Only the first 64 bytes are split, which is ample for the headers compared with it and
    // spares Detect from cutting up a whole binary file.
    const auto lines = Lines(text.substr(0, 64));
    return lines.empty() ? std::string_view{} : Trim(lines.front());
}

std::string AtLine(std::size_t index) { return "line " + std::to_string(index + 1) + ": "; }

// Entries as a reader finds them, in order.
struct Entries {
    // Entries are appended to the caller's palette at out.count, so the palette must be empty when
    // a reader starts. Parse sees to that.
    Palette& out;

    // An entry of 8-bit components.
    bool Add8(int red, int green, int blue, std::string_view name, std::string& reason) {
        if (out.count == MaxEntries) {
            reason = "more than 256 entries";
            return false;
        }
        // The old count is the new entry's index and the count moves on at once; the check above
        // keeps the index within 0..255.
        const int e = out.count++;
        out.vga[e] = {pc::DacFrom8(static_cast<std::uint8_t>(red)), pc::DacFrom8(static_cast<std::uint8_t>(green)),
                       pc::DacFrom8(static_cast<std::uint8_t>(blue))};
        // Copied into a string of its own, since the view points into the file's bytes, which are
        // gone once Load returns.
        out.names[e] = std::string(name);
        return true;
    }

    bool Done(std::string& reason) const {
        if (out.count > 0) return true;
        reason = "no palette entry";
        return false;
    }
};

// A whole decimal number 0..255. from_chars would accept a minus sign, so "-0" is turned away by
// its first character; "12x" fails because parsing stops before the end, and "256" by the range.
// The range is tested last because value is not set when parsing fails.
bool Value(std::string_view token, int& value) {
    const char* end = token.data() + token.size();
    const auto [stop, error] = std::from_chars(token.data(), end, value);
    return !token.empty() && token.front() != '-' && error == std::errc() && stop == end && value <= 255;
}

// Takes the next word off the front of rest, leaving the blank after it in place for the next call
// to trim. An empty result means that the line has run out.
std::string_view NextToken(std::string_view& rest) {
    rest = Trim(rest);
    std::size_t n = 0;
    while (n < rest.size() && rest[n] != ' ' && rest[n] != '\t') ++n;
    const std::string_view token = rest.substr(0, n);
    rest.remove_prefix(n);
    return token;
}

// Three decimal values 0..255 at the start of a line; `rest` is what follows.
bool Triple(std::string_view line, std::size_t index, int (&rgb)[3], std::string_view& rest, std::string& reason) {
    // For "255 128 0\tsky" the three tokens give 255, 128 and 0, and rest ends as "sky". On
    // failure rgb may be partly filled, so callers use it only after true.
    rest = line;
    for (int& c : rgb) {
        const std::string_view token = NextToken(rest);
        if (token.empty()) {
            reason = AtLine(index) + Quoted(Trim(line)) + " is not red, green and blue";
            return false;
        }
        if (!Value(token, c)) {
            reason = AtLine(index) + Quoted(token) + " is not a value 0..255";
            return false;
        }
    }
    rest = Trim(rest);
    return true;
}

// True for an empty string as well, so callers check the length too.
bool HexDigits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// The two digits at `at` as a number, so "1A" gives 26. The caller must have checked that both are
// there and are hex digits, because the result of from_chars is not looked at.
int HexByte(std::string_view s, std::size_t at) {
    int v = 0;
    std::from_chars(s.data() + at, s.data() + at + 2, v, 16);
    return v;
}

bool ReadGpl(std::string_view text, Palette& out, std::string& reason) {
    const auto lines = Lines(text);
    if (lines.empty() || Trim(lines[0]) != GplHeader) {
        reason = "no \"GIMP Palette\" first line";
        return false;
    }
    Entries b{out};
    bool withAlpha = false;
    // Settings such as Name: and Channels: count only before the first entry. After it, such a
    // line goes to Triple and fails as a colour.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = Trim(lines[i]);
        if (line.empty()) continue;
        if (line.front() == '#') {
            // Taken from the untrimmed line, so the spacing after '#' is kept and WriteText can
            // put the comment back as it was.
            out.comments.emplace_back(lines[i].substr(lines[i].find('#') + 1));
            continue;
        }
        if (out.count == 0 && StartsWith(line, "Name:")) {
            out.title = std::string(Trim(line.substr(5)));
            continue;
        }
        if (out.count == 0 && StartsWith(line, "Columns:")) continue;
        // Aseprite's palettes with alpha give each entry a fourth value,
        // which a VGA palette has no place for.
        if (out.count == 0 && StartsWith(line, "Channels:")) {
            const std::string_view channels = Trim(line.substr(9));
            if (channels != "RGB" && channels != "RGBA") {
                reason = AtLine(i) + "channels " + Quoted(channels) + ", not RGB or RGBA";
                return false;
            }
            withAlpha = channels == "RGBA";
            continue;
        }
        int rgb[3];
        std::string_view name;
        if (!Triple(line, i, rgb, name, reason)) return false;
        if (withAlpha) {
            int alpha = 0;
            // Here name still begins with the alpha value: "10 20 30 255 Sky" leaves "255 Sky"
            // after Triple. The alpha is checked and dropped, and "Sky" remains as the name.
            const std::string_view token = NextToken(name);
            if (!Value(token, alpha)) {
                reason = AtLine(i) + Quoted(token) + " is not an alpha value 0..255";
                return false;
            }
            name = Trim(name);
        }
        if (!b.Add8(rgb[0], rgb[1], rgb[2], name, reason)) return false;
    }
    // A header with no colour after it is refused here, which keeps the count of a palette that
    // was read at 1 or more.
    return b.Done(reason);
}

bool ReadJasc(std::string_view text, Palette& out, std::string& reason) {
    // Blank lines at the end are dropped first. A blank line between entries is still an error,
    // since Triple finds no value on it.
    std::vector<std::string_view> lines = Lines(text);
    while (!lines.empty() && Trim(lines.back()).empty()) lines.pop_back();
    if (lines.empty() || Trim(lines[0]) != JascHeader) {
        reason = "no \"JASC-PAL\" first line";
        return false;
    }
    if (lines.size() < 3 || Trim(lines[1]) != JascVersion) {
        reason = "no \"0100\" second line";
        return false;
    }
    // Value cannot read this number because it stops at 255 and a full palette says 256. A number
    // too big for int comes back as an error from from_chars, and a negative one is caught by the
    // count < 0 test.
    int count = 0;
    const std::string_view countText = Trim(lines[2]);
    const char* end = countText.data() + countText.size();
    const auto [stop, error] = std::from_chars(countText.data(), end, count);
    if (countText.empty() || error != std::errc() || stop != end || count < 0) {
        reason = AtLine(2) + Quoted(countText) + " is not a count of entries";
        return false;
    }
    if (count == 0) {
        reason = "no palette entry";
        return false;
    }
    if (count > MaxEntries) {
        reason = "more than 256 entries (" + std::to_string(count) + ")";
        return false;
    }
    Entries b{out};
    for (std::size_t i = 3; i < lines.size(); ++i) {
        // Tested before the line is read, so out.count never passes count, which is at most 256.
        if (out.count == count) {
            reason = "more entries than the " + std::to_string(count) + " that its header says";
            return false;
        }
        int rgb[3];
        std::string_view rest;
        if (!Triple(lines[i], i, rgb, rest, reason)) return false;
        if (!rest.empty()) {
            reason = AtLine(i) + Quoted(rest) + " after red, green and blue";
            return false;
        }
        // The result can be ignored: Add8 fails only on a full palette, and the check at the top
        // of the loop has ruled that out.
        b.Add8(rgb[0], rgb[1], rgb[2], {}, reason);
    }
    if (out.count < count) {
        reason = std::to_string(out.count) + " entries, not the " + std::to_string(count) + " that its header says";
        return false;
    }
    return true;
}

// Lines of AARRGGBB (Paint.NET) or RRGGBB (hex lists, a '#' allowed), with
// ';' comments in Paint.NET's.
bool ReadHexLines(std::string_view text, bool paintNet, Palette& out, std::string& reason) {
    const auto lines = Lines(text);
    Entries b{out};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = Trim(lines[i]);
        if (line.empty()) continue;
        if (paintNet && line.front() == ';') {
            const std::string_view comment = lines[i].substr(lines[i].find(';') + 1);
            const std::string_view trimmed = Trim(comment);
            // The header and the count are not kept as comments, because WriteText writes both
            // itself; keeping them would repeat them in a file that is read and written again. The
            // count is not compared with the entries found.
            if (trimmed == PaintNetHeader || StartsWith(trimmed, PaintNetColours)) continue;
            if (StartsWith(trimmed, PaintNetName)) {
                out.title = std::string(Trim(trimmed.substr(PaintNetName.size())));
                continue;
            }
            out.comments.emplace_back(comment);
            continue;
        }
        if (!paintNet && line.front() == '#') line.remove_prefix(1);
        const std::size_t digits = paintNet ? 8 : 6;
        // Both tests are needed: the length guarantees that the three HexByte calls stay inside
        // the line, and HexDigits that each pair is a number.
        if (line.size() != digits || !HexDigits(line)) {
            reason = AtLine(i) + Quoted(line) + " is not a colour " + (paintNet ? "AARRGGBB" : "RRGGBB");
            return false;
        }
        // Skipping two digits drops the alpha: "FF102030" is read from position 2 as 16, 32 and
        // 48, the same colour as "102030" in a hex list.
        const std::size_t at = paintNet ? 2 : 0;  // Paint.NET's alpha is not a palette's
        if (!b.Add8(HexByte(line, at), HexByte(line, at + 2), HexByte(line, at + 4), {}, reason)) return false;
    }
    return b.Done(reason);
}

// 768 bytes of red, green and blue, 6-bit or 8-bit.
bool ReadTable(const std::uint8_t* data, int count, bool sixBit, Palette& out, std::string& reason) {
    out = Palette{};
    // All the bytes in use are checked before the first is stored, so a refused table leaves out
    // empty. The caller must supply at least 3 * count bytes.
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

// Gives, for example, "700 bytes, not the 768 of a raw 8-bit palette".
std::string SizeReason(std::size_t size, const char* wanted, Kind kind) {
    return std::to_string(size) + " bytes, not the " + wanted + " of " + EntryOf(kind).what;
}

bool ReadAct(const std::uint8_t* data, std::size_t size, Palette& out, std::string& reason) {
    if (size != RawBytes && size != ActCountedBytes) {
        reason = SizeReason(size, "768 or 772", Kind::Act);
        return false;
    }
    int count = MaxEntries;
    if (size == ActCountedBytes) {
        // The count is stored high byte first: 1, 0 is 256 and 0, 16 is 16. With 16 entries
        // ReadTable looks at the first 48 bytes only, and the two bytes after the count are not
        // used.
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

bool ReadRaw(const std::uint8_t* data, std::size_t size, Kind kind, Palette& out, std::string& reason) {
    if (size != RawBytes) {
        reason = SizeReason(size, "768", kind);
        return false;
    }
    // The two kinds have the same size and layout. Vga takes the bytes as they are and refuses one
    // above 63, while Raw converts each from 8 bits.
    return ReadTable(data, MaxEntries, kind == Kind::Vga, out, reason);
}

bool ReadBtm(const std::uint8_t* data, std::size_t size, Palette& out, std::string& reason) {
    if (size != BtmBytes) {
        reason = SizeReason(size, "64769", Kind::Btm);
        return false;
    }
    // Only the first 768 bytes are read; the pixels after them play no part.
    return ReadTable(data, MaxEntries, true, out, reason);
}

bool LooksLikePcx(const std::uint8_t* data, std::size_t size) {
    // The size comes first because the last test subtracts from it: a smaller file would wrap the
    // unsigned index round. At the least size, 128 + 769 = 897, the marker is looked for at byte
    // 128.
    return size >= PcxHeaderBytes + PcxPaletteFromEnd && data[0] == PcxSignature &&
           data[size - PcxPaletteFromEnd] == PcxPaletteMarker;
}

// The start of a PCX header (signature, version 0..5, run-length encoding)
// without the palette at the end: a picture of 16 colours or fewer.
bool PcxWithoutPalette(const std::uint8_t* data, std::size_t size) {
    // Detect asks this last, so that such a picture reaches ReadPcx and gets a reason naming the
    // absent palette instead of the general one.
    return size >= PcxHeaderBytes && data[0] == PcxSignature && data[1] <= 5 && data[2] == 1;
}

bool ReadPcx(const std::uint8_t* data, std::size_t size, Palette& out, std::string& reason) {
    // Checked again although Detect may have done so, because a caller who names the format
    // reaches this reader without Detect.
    if (size < PcxHeaderBytes + PcxPaletteFromEnd || data[0] != PcxSignature) {
        reason = "not a PCX picture";
        return false;
    }
    if (data[size - PcxPaletteFromEnd] != PcxPaletteMarker) {
        reason = "no 256-colour palette at the end of the PCX picture";
        return false;
    }
    return ReadTable(data + size - RawBytes, MaxEntries, false, out, reason);
}

// Only the picture's colour table is used, in its own order; its pixels are decoded but not looked
// at. A table of fewer than 256 colours gives that smaller count.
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

// Every line empty, a ';' comment, or a colour of hex digits.
bool LooksLikeHexLines(std::string_view text, bool& paintNet) {
    paintNet = false;
    // Set by a colour line. A file with nothing but ';' comments still passes through paintNet,
    // and its reader then reports that there is no entry, while a file of blank lines is not taken
    // for a hex list.
    bool any = false;
    for (std::string_view line : Lines(text)) {
        line = Trim(line);
        if (line.empty()) continue;
        if (line.front() == ';') {
            paintNet = true;
            continue;
        }
        if (line.front() == '#') line.remove_prefix(1);
        if (!HexDigits(line) || (line.size() != 6 && line.size() != 8)) return false;
        // One line of eight digits makes the whole file Paint.NET's. A six-digit line among them
        // passes here and is refused by ReadHexLines, which can name the line.
        paintNet = paintNet || line.size() == 8;
        any = true;
    }
    return any || paintNet;
}

bool Detect(const std::uint8_t* data, std::size_t size, Kind& kind, std::string& reason) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string_view first = FirstLine(text);
    bool paintNet = false;
    // The order decides. Signatures and headers go before sizes, so a PCX picture that happens to
    // be 64769 bytes long is not taken for a .btm. Text goes before the tables, since 96 lines of
    // six digits with CRLF are exactly 768 bytes. A 768-byte table counts as 6-bit if no byte is
    // above 63, and as 8-bit otherwise.
    if (StartsWith(text, PngSignature))
        kind = Kind::Png;
    else if (first == GplHeader)
        kind = Kind::Gpl;
    else if (first == JascHeader)
        kind = Kind::Jasc;
    else if (LooksLikePcx(data, size))
        kind = Kind::Pcx;
    else if (size == BtmBytes)
        kind = Kind::Btm;
    else if (text.find('\0') == std::string_view::npos && LooksLikeHexLines(text, paintNet))
        kind = paintNet ? Kind::PaintNet : Kind::Hex;
    else if (size == ActCountedBytes)
        kind = Kind::Act;
    else if (size == RawBytes)
        kind = std::all_of(data, data + size, [](std::uint8_t v) { return v <= pc::DacMax; }) ? Kind::Vga : Kind::Raw;
    else if (PcxWithoutPalette(data, size))
        kind = Kind::Pcx;  // to say what it lacks
    else {
        reason = size == 0 ? "the file is empty" : "not a palette file of a kind that these tools read";
        return false;
    }
    return true;
}

void Line(std::string& text, const std::string& line, const char* end) { text += line + end; }

// Widens the three values to 8 bits and prints them by format, which must take exactly three
// integers. The longest result of the formats used here, "255 255 255", fits the buffer easily.
std::string Number3(const std::array<std::uint8_t, 3>& vga, const char* format) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, pc::DacTo8(vga[0]), pc::DacTo8(vga[1]), pc::DacTo8(vga[2]));
    return buffer;
}

std::string WriteText(const Palette& p, Kind kind) {
    std::string text;
    switch (kind) {
        case Kind::Gpl:
            Line(text, std::string(GplHeader), "\n");
            if (!p.title.empty()) Line(text, "Name: " + p.title, "\n");
            Line(text, "Columns: 16", "\n");
            for (const std::string& c : p.comments) Line(text, "#" + c, "\n");
            // The tab sets the name apart from the blue value; ReadGpl trims it off again. An
            // entry without a name gets no tab.
            for (int e = 0; e < p.count; ++e)
                Line(text, Number3(p.vga[e], "%3d %3d %3d") + (p.names[e].empty() ? "" : "\t" + p.names[e]), "\n");
            break;
        case Kind::Jasc:
            // Paint Shop Pro's own line ends.
            Line(text, std::string(JascHeader), "\r\n");
            Line(text, std::string(JascVersion), "\r\n");
            Line(text, std::to_string(p.count), "\r\n");
            for (int e = 0; e < p.count; ++e) Line(text, Number3(p.vga[e], "%d %d %d"), "\r\n");
            break;
        case Kind::PaintNet:
            Line(text, ";" + std::string(PaintNetHeader), "\r\n");
            if (!p.title.empty()) Line(text, ";" + std::string(PaintNetName) + " " + p.title, "\r\n");
            for (const std::string& c : p.comments) Line(text, ";" + c, "\r\n");
            Line(text, ";" + std::string(PaintNetColours) + " " + std::to_string(p.count), "\r\n");
            for (int e = 0; e < p.count; ++e) Line(text, Number3(p.vga[e], "FF%02X%02X%02X"), "\r\n");
            break;
        case Kind::Hex:
            for (int e = 0; e < p.count; ++e) Line(text, Number3(p.vga[e], "%02x%02x%02x"), "\n");
            break;
        default: break;
    }
    return text;
}

// The 256 entries, past the count black, 6-bit or 8-bit.
void Table(const Palette& p, bool sixBit, std::uint8_t* into) {
    for (int e = 0; e < MaxEntries; ++e)
        for (int k = 0; k < 3; ++k) {
            // Entries from count on are written as zero whatever vga holds there, so into is
            // always filled and needs room for all 768 bytes.
            const std::uint8_t v = e < p.count ? p.vga[e][k] : 0;
            into[3 * e + k] = sixBit ? v : pc::DacTo8(v);
        }
}

// Text the next reader would split or take as something else.
bool OneLine(const std::string& text) {
    return std::none_of(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; });
}

}  // namespace

// "editor" is refused here although it has a row in Kinds: it stands for a built-in palette and is
// accepted by Load as a path, not as a format.
bool KindNamed(const std::string& name, Kind& kind) {
    for (const KindEntry& k : Kinds)
        if (name == k.name && k.kind != Kind::Editor) {
            kind = k.kind;
            return true;
        }
    return false;
}

const char* KindName(Kind kind) { return EntryOf(kind).name; }

bool KindOfOutput(const std::string& path, Kind& kind) {
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    // The dot has to belong to the last part of the path: in "out.d/palette" it comes before the
    // slash, so there is no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    // The dot stays in ext, so ext is never empty and cannot match the rows whose extension is "".
    const std::string ext = Lower(path.substr(dot));
    for (const KindEntry& k : Kinds)
        if (ext == k.extension) {
            kind = k.kind;
            return true;
        }
    return false;
}

Palette EditorColours() {
    Palette p;
    for (int e = 0; e < MaxEntries; ++e) {
        const editorpalette::Rgb& c = editorpalette::EditorPalette[e];
        // Stored without DacFrom8: the editor's colours are taken as 6-bit values already.
        p.vga[e] = {c.red, c.green, c.blue};
    }
    p.count = MaxEntries;
    p.title = "tiledit";
    return p;
}

bool Parse(const std::uint8_t* data, std::size_t size, const std::string& inFormat, Palette& out, Kind& kind,
           std::string& reason) {
    out = Palette{};
    // An empty inFormat leaves the choice to Detect. A named one skips detection altogether, so
    // the reader's own checks alone decide whether the bytes fit.
    if (inFormat.empty()) {
        if (!Detect(data, size, kind, reason)) return false;
    } else if (!KindNamed(inFormat, kind)) {
        reason = "\"" + inFormat + "\" is not a kind of palette file";
        return false;
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    bool done = false;
    switch (kind) {
        case Kind::Gpl: done = ReadGpl(text, out, reason); break;
        case Kind::Jasc: done = ReadJasc(text, out, reason); break;
        case Kind::PaintNet: done = ReadHexLines(text, true, out, reason); break;
        case Kind::Hex: done = ReadHexLines(text, false, out, reason); break;
        case Kind::Act: done = ReadAct(data, size, out, reason); break;
        case Kind::Vga:
        case Kind::Raw: done = ReadRaw(data, size, kind, out, reason); break;
        case Kind::Png: done = ReadPng(data, size, out, reason); break;
        case Kind::Btm: done = ReadBtm(data, size, out, reason); break;
        case Kind::Pcx: done = ReadPcx(data, size, out, reason); break;
        case Kind::Editor: out = EditorColours(); done = true; break;
    }
    if (!done) {
        // The line readers add entries as they go and may fail halfway, so what they collected is
        // thrown away. When the caller named the format, the reason says so, as in "as a JASC
        // palette: no palette entry".
        out = Palette{};
        if (!inFormat.empty()) reason = std::string("as ") + EntryOf(kind).what + ": " + reason;
    }
    return done;
}

bool Load(const std::string& path, const std::string& inFormat, Palette& out, std::string& reason) {
    out = Palette{};
    // Compared before the file system is touched, so a file called editor in the current directory
    // has to be given as "./editor". inFormat is not looked at in this case.
    if (path == "editor") {
        out = EditorColours();
        return true;
    }
    const pc::files::WholeFile file = pc::files::ReadWhole(path, MaxFileBytes);
    if (file.status == pc::files::WholeFile::Status::TooBig) {
        reason = std::to_string(file.size) + " bytes, more than any palette file";
        return false;
    }
    if (file.status != pc::files::WholeFile::Status::Read) {
        reason = pc::files::SystemReason(file);
        return false;
    }
    const Bytes& bytes = file.bytes;
    Kind kind;
    return Parse(bytes.data(), bytes.size(), inFormat, out, kind, reason);
}

bool Encode(const Palette& palette, Kind kind, std::vector<std::uint8_t>& bytes, std::string& reason) {
    bytes.clear();
    if (palette.count < 1 || palette.count > MaxEntries) {
        reason = "no palette to write";
        return false;
    }
    // Checked for every kind, also those that store no text, and over all 256 names, not just the
    // first count. In a text kind a line end inside a name would start a new line, which a reader
    // could take for an entry.
    if (!OneLine(palette.title) ||
        std::any_of(palette.names.begin(), palette.names.end(), [](const std::string& n) { return !OneLine(n); }) ||
        std::any_of(palette.comments.begin(), palette.comments.end(),
                    [](const std::string& c) { return !OneLine(c); })) {
        reason = "a name or comment of more than one line";
        return false;
    }
    switch (kind) {
        case Kind::Gpl:
        case Kind::Jasc:
        case Kind::PaintNet:
        case Kind::Hex: {
            const std::string text = WriteText(palette, kind);
            bytes.assign(text.begin(), text.end());
            return true;
        }
        case Kind::Act:
            // Always with the count: a 768-byte table of dark colours would
            // read as a 6-bit palette.
            bytes.resize(ActCountedBytes);
            Table(palette, false, bytes.data());
            // High byte first, as ReadAct expects: 256 entries give 1, 0 and 16 give 0, 16.
            bytes[RawBytes] = static_cast<std::uint8_t>(palette.count >> 8);
            bytes[RawBytes + 1] = static_cast<std::uint8_t>(palette.count & 0xff);
            bytes[RawBytes + 2] = bytes[RawBytes + 3] = 0xff;  // no transparent entry
            return true;
        case Kind::Vga:
        case Kind::Raw:
            // These kinds have no place for the count, so a palette of 16 entries comes back from
            // the file as 256, the rest black.
            bytes.resize(RawBytes);
            Table(palette, kind == Kind::Vga, bytes.data());
            return true;
        case Kind::Png: {
            // A 16x16 swatch, entry e at column e % 16 and row e / 16.
            pngfile::Image swatch;
            swatch.width = swatch.height = 16;
            // Each of the 256 indexes appears once as a pixel, so the picture shows the whole
            // colour table, black padding included.
            for (int e = 0; e < MaxEntries; ++e) swatch.pixels.push_back(static_cast<std::uint8_t>(e));
            std::array<std::uint8_t, RawBytes> table{};
            Table(palette, false, table.data());
            for (int e = 0; e < MaxEntries; ++e) swatch.palette.push_back({table[3 * e], table[3 * e + 1], table[3 * e + 2]});
            return pngfile::Write(swatch, bytes, reason);
        }
        // Btm, Pcx and Editor end here. A .btm needs existing pixels to go with the palette, which
        // is what IntoBtm is for.
        default: reason = std::string("palettes are not written as ") + EntryOf(kind).what; return false;
    }
}

bool IntoBtm(const Palette& palette, std::vector<std::uint8_t>& btm, std::string& reason) {
    if (btm.size() != BtmBytes) {
        reason = SizeReason(btm.size(), "64769", Kind::Btm);
        return false;
    }
    if (palette.count < 1 || palette.count > MaxEntries) {
        reason = "no palette to write";
        return false;
    }
    // Both checks come before this write, so a refused call leaves the picture as it was. Table
    // touches the first 768 bytes and nothing after them.
    Table(palette, true, btm.data());
    return true;
}

}  // namespace palettefile
