// The palettes of text: GIMP, JASC, Paint.NET and hex lists. Lines are taken
// one at a time from the file's bytes, so that reading costs memory for
// what is kept (entries, names, comments), never for the lines themselves.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "palettefile/kinds.h"
#include "platform/host/printable.h"

namespace palettefile::kinds {

namespace {

// More than any palette of text: 256 entries with long names and pages of
// comments. A bigger file is refused before its comments are kept.
constexpr std::size_t MaxTextBytes = 1u << 20;

constexpr std::string_view Bom = "\xEF\xBB\xBF";
constexpr std::string_view GplHeader = "GIMP Palette";
constexpr std::string_view JascHeader = "JASC-PAL";
constexpr std::string_view JascVersion = "0100";
constexpr std::string_view PaintNetHeader = "paint.net Palette File";
constexpr std::string_view PaintNetName = "Palette Name:";
constexpr std::string_view PaintNetColours = "Colors:";

// A piece of the file inside a reason: one line, and short.
std::string Quoted(std::string_view text) {
    // Cut before it is made printable, so a very long line costs no more than a short one. The
    // limit counts bytes: 30 of them show as the first 24 and "...".
    std::string out = host::Printable(text.substr(0, 24));
    if (text.size() > 24) out += "...";
    return "\"" + out + "\"";
}

// A carriage return is dropped at the end only. One at the front or inside stays, where it spoils
// a number or is recorded by NoteBreak.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// substr stops at the end of `s`, so a text shorter than the prefix simply compares unequal.
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The text's lines, LF or CRLF, after a UTF-8 byte-order mark, one at a time.
struct Lines {
    // A view of the caller's bytes, as is each line handed out, so those bytes must outlive both.
    std::string_view rest;
    std::size_t index = 0;  // of the line that Next gave last

    explicit Lines(std::string_view text) : rest(StartsWith(text, Bom) ? text.substr(Bom.size()) : text) {}

    bool Next(std::string_view& line) {
        // A line feed at the very end starts no further line: "a\nb\n" gives "a" and "b". Empty
        // lines in between are given, which keeps the index in step with the file.
        if (rest.empty()) return false;
        // The first line leaves the index at 0; without `started` it would be numbered 1.
        if (started) ++index;
        started = true;
        const auto end = rest.find('\n');
        line = rest.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        return true;
    }

    // The next line, unless it and every one after it are blank.
    bool NextBeforeBlankEnd(std::string_view& line) {
        if (!Next(line)) return false;
        // A blank line with text after it is still returned, so that the reader refuses it. After
        // "1 2 3", two blank lines end the loop, but a blank line followed by "4 5 6" comes back
        // as a line.
        return !Trim(line).empty() ||
               rest.find_first_not_of(" \t\r\n") != std::string_view::npos;
    }

  private:
    bool started = false;
};

std::string_view FirstLine(std::string_view text) {
    // The content tests run on whole files, binary ones too, so only the first 64 bytes are
    // searched; a byte-order mark and either header fit well within them.
    Lines lines(text.substr(0, 64));
    std::string_view line;
    return lines.Next(line) ? Trim(line) : std::string_view{};
}

std::string AtLine(std::size_t index) { return "line " + std::to_string(index + 1) + ": "; }

bool TooBig(std::size_t size, std::string& reason) {
    if (size <= MaxTextBytes) return false;
    reason = std::to_string(size) + " bytes, more than the " + std::to_string(MaxTextBytes >> 20) +
             " MiB of any palette of text";
    return true;
}

// The first line that puts a carriage return into a kept text.
void NoteBreak(int& at, std::string_view text, std::size_t index) {
    // Stored from 1, because 0 means that no break was found; once set, later breaks leave it
    // alone.
    if (at == 0 && text.find('\r') != std::string_view::npos) at = static_cast<int>(index + 1);
}

bool Value(std::string_view token, int& value) {
    const char* end = token.data() + token.size();
    const auto [stop, error] = std::from_chars(token.data(), end, value);
    // The whole token must be a number: "12a" stops early, "999" is past 255, and a number too big
    // for an int sets `error`. from_chars accepts a minus sign, so "-0" needs the test of its own.
    // `value` may have changed even when the result is false.
    return !token.empty() && token.front() != '-' && error == std::errc() && stop == end && value <= 255;
}

// Takes the token off the front of `rest`: "  12 34" gives "12" and leaves " 34". An empty token
// means that nothing was left.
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
    rest = line;
    for (int& c : rgb) {
        const std::string_view token = NextToken(rest);
        // Too few values quote the whole line, as for "1 2"; a bad value quotes just its token, as
        // the "x" of "1 2 x".
        if (token.empty()) {
            reason = AtLine(index) + Quoted(Trim(line)) + " is not red, green and blue";
            return false;
        }
        if (!Value(token, c)) {
            reason = AtLine(index) + Quoted(token) + " is not a value 0..255";
            return false;
        }
    }
    // Trimmed so that ReadJasc can test it for being empty and ReadGpl can take it as the entry's
    // name.
    rest = Trim(rest);
    return true;
}

// True for an empty text as well, so callers test the length too.
bool HexDigits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// Checks nothing: the caller must know that two hex digits stand at `at`. ReadHexLines tests the
// length and the digits of the line first.
int HexByte(std::string_view s, std::size_t at) {
    int v = 0;
    std::from_chars(s.data() + at, s.data() + at + 2, v, 16);
    return v;
}

// Lines of AARRGGBB (Paint.NET) or RRGGBB (hex lists, a '#' allowed), with
// ';' comments in Paint.NET's.
bool ReadHexLines(std::string_view text, bool paintNet, Palette& out, std::string& reason) {
    Lines lines(text);
    Entries b{out};
    for (std::string_view raw; lines.Next(raw);) {
        const std::size_t i = lines.index;
        std::string_view line = Trim(raw);
        if (line.empty()) continue;
        if (paintNet && line.front() == ';') {
            // Cut from the raw line, not the trimmed one, so that the spaces of a comment come
            // back as they were when it is written again.
            const std::string_view comment = raw.substr(raw.find(';') + 1);
            const std::string_view trimmed = Trim(comment);
            // WritePaintNet writes both lines itself, so keeping them as comments would double
            // them on each round. The number after "Colors:" is not compared with the entries.
            if (trimmed == PaintNetHeader || StartsWith(trimmed, PaintNetColours)) continue;
            if (StartsWith(trimmed, PaintNetName)) {
                out.title = std::string(Trim(trimmed.substr(PaintNetName.size())));
                NoteBreak(out.brokenAt.title, out.title, i);
                continue;
            }
            out.comments.emplace_back(comment);
            NoteBreak(out.brokenAt.comment, comment, i);
            continue;
        }
        if (!paintNet && line.front() == '#') line.remove_prefix(1);
        const std::size_t digits = paintNet ? 8 : 6;
        // The length is exact, so HexByte below stays inside the line.
        if (line.size() != digits || !HexDigits(line)) {
            reason = AtLine(i) + Quoted(line) + " is not a colour " + (paintNet ? "AARRGGBB" : "RRGGBB");
            return false;
        }
        // "FF102030" is read from offset 2 as 10, 20 and 30; in a hex list "102030" is read from
        // offset 0.
        const std::size_t at = paintNet ? 2 : 0;  // Paint.NET's alpha is not a palette's
        if (!b.Add8(HexByte(line, at), HexByte(line, at + 2), HexByte(line, at + 4), {}, reason)) return false;
    }
    // A file of comments alone gets this far and fails here with "no palette entry".
    return b.Done(reason);
}

// Every line empty, a ';' comment, or a colour of hex digits; no NUL byte.
bool LooksLikeHexLines(std::string_view text, bool& paintNet) {
    paintNet = false;
    // Turns away binary files that hold a zero byte before any line is looked at.
    if (text.find('\0') != std::string_view::npos) return false;
    bool any = false;
    Lines lines(text);
    for (std::string_view line; lines.Next(line);) {
        line = Trim(line);
        if (line.empty()) continue;
        if (line.front() == ';') {
            paintNet = true;
            continue;
        }
        if (line.front() == '#') line.remove_prefix(1);
        if (!HexDigits(line) || (line.size() != 6 && line.size() != 8)) return false;
        // One line of eight digits, or one comment, makes the whole file Paint.NET's. If lines of
        // six and eight digits are mixed, ReadHexLines then refuses the six-digit ones with their
        // line number.
        paintNet = paintNet || line.size() == 8;
        any = true;
    }
    // Comments without a colour count as Paint.NET's, but a blank or empty file is neither kind.
    return any || paintNet;
}

void Line(std::string& text, const std::string& line, const char* end) { text += line + end; }

// Turns the stored 6-bit values back into 8-bit ones for the file. `format` must take exactly
// three int values; the longest result of the formats used here is "255 255 255", well inside the
// buffer.
std::string Number3(const std::array<std::uint8_t, 3>& vga, const char* format) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, pc::DacTo8(vga[0]), pc::DacTo8(vga[1]), pc::DacTo8(vga[2]));
    return buffer;
}

bool Written(const std::string& text, Bytes& bytes) {
    // Replaces whatever `bytes` held. The result is true so that a writer can end with this call.
    bytes.assign(text.begin(), text.end());
    return true;
}

}  // namespace

bool IsGpl(const std::uint8_t* data, std::size_t size) { return FirstLine(TextOf(data, size)) == GplHeader; }

bool IsJasc(const std::uint8_t* data, std::size_t size) { return FirstLine(TextOf(data, size)) == JascHeader; }

// Shares one scan with IsHex and wants the opposite flag, so no file passes both tests.
bool IsPaintNet(const std::uint8_t* data, std::size_t size) {
    bool paintNet = false;
    return LooksLikeHexLines(TextOf(data, size), paintNet) && paintNet;
}

bool IsHex(const std::uint8_t* data, std::size_t size) {
    bool paintNet = false;
    return LooksLikeHexLines(TextOf(data, size), paintNet) && !paintNet;
}

bool ReadGpl(const std::uint8_t* data, std::size_t size, Palette& out, std::string& reason) {
    if (TooBig(size, reason)) return false;
    Lines lines(TextOf(data, size));
    std::string_view raw;
    if (!lines.Next(raw) || Trim(raw) != GplHeader) {
        reason = "no \"GIMP Palette\" first line";
        return false;
    }
    Entries b{out};
    bool withAlpha = false;
    while (lines.Next(raw)) {
        const std::size_t i = lines.index;
        const std::string_view line = Trim(raw);
        if (line.empty()) continue;
        if (line.front() == '#') {
            // Keeps all that follows the first '#', spaces included, so WriteGpl can restore the
            // line by putting the mark back.
            const std::string_view comment = raw.substr(raw.find('#') + 1);
            out.comments.emplace_back(comment);
            NoteBreak(out.brokenAt.comment, comment, i);
            continue;
        }
        // Header lines count only before the first entry. After it, a line starting with "Name:"
        // is read as colours and refused.
        if (out.count == 0 && StartsWith(line, "Name:")) {
            out.title = std::string(Trim(line.substr(5)));
            NoteBreak(out.brokenAt.title, out.title, i);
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
            // Changes how every later entry is split, so it must be known before the first one is
            // read.
            withAlpha = channels == "RGBA";
            continue;
        }
        int rgb[3];
        std::string_view name;
        if (!Triple(line, i, rgb, name, reason)) return false;
        if (withAlpha) {
            int alpha = 0;
            // `name` still holds all that follows blue. With RGBA, "1 2 3 255 Sky" gives the alpha
            // 255 and leaves "Sky"; the alpha is checked, then dropped. Without this step the name
            // would be "255 Sky".
            const std::string_view token = NextToken(name);
            if (!Value(token, alpha)) {
                reason = AtLine(i) + Quoted(token) + " is not an alpha value 0..255";
                return false;
            }
            name = Trim(name);
        }
        if (!b.Add8(rgb[0], rgb[1], rgb[2], name, reason)) return false;
        NoteBreak(out.brokenAt.name, name, i);
    }
    return b.Done(reason);
}

bool ReadJasc(const std::uint8_t* data, std::size_t size, Palette& out, std::string& reason) {
    if (TooBig(size, reason)) return false;
    // Blank lines at the end are no part of the palette.
    Lines lines(TextOf(data, size));
    std::string_view header, version, countLine;
    if (!lines.NextBeforeBlankEnd(header) || Trim(header) != JascHeader) {
        reason = "no \"JASC-PAL\" first line";
        return false;
    }
    if (!lines.NextBeforeBlankEnd(version) || !lines.NextBeforeBlankEnd(countLine) || Trim(version) != JascVersion) {
        reason = "no \"0100\" second line";
        return false;
    }
    int count = 0;
    const std::string_view countText = Trim(countLine);
    const char* end = countText.data() + countText.size();
    const auto [stop, error] = std::from_chars(countText.data(), end, count);
    // The count must fill its line: "16 x" stops before the end and is refused, as are an empty
    // line and a number too big for an int.
    if (countText.empty() || error != std::errc() || stop != end || count < 0) {
        reason = AtLine(2) + Quoted(countText) + " is not a count of entries";
        return false;
    }
    if (count == 0) {
        reason = "no palette entry";
        return false;
    }
    // Refused before any entry is read, which also keeps Add8 below its own limit in the loop.
    if (count > MaxEntries) {
        reason = "more than 256 entries (" + std::to_string(count) + ")";
        return false;
    }
    Entries b{out};
    for (std::string_view line; lines.NextBeforeBlankEnd(line);) {
        // Blank lines at the end never reach this test, so only a real line beyond the count is
        // refused.
        if (out.count == count) {
            reason = "more entries than the " + std::to_string(count) + " that its header says";
            return false;
        }
        int rgb[3];
        std::string_view rest;
        if (!Triple(line, lines.index, rgb, rest, reason)) return false;
        if (!rest.empty()) {
            reason = AtLine(lines.index) + Quoted(rest) + " after red, green and blue";
            return false;
        }
        // The result can be ignored: out.count is below `count` here, and `count` is at most 256,
        // so there is room.
        b.Add8(rgb[0], rgb[1], rgb[2], {}, reason);
    }
    if (out.count < count) {
        reason = std::to_string(out.count) + " entries, not the " + std::to_string(count) + " that its header says";
        return false;
    }
    return true;
}

// The size is tested first, so that an oversized file is refused before any of its comments is
// copied.
bool ReadPaintNet(const std::uint8_t* data, std::size_t size, Palette& out, std::string& reason) {
    return !TooBig(size, reason) && ReadHexLines(TextOf(data, size), true, out, reason);
}

bool ReadHex(const std::uint8_t* data, std::size_t size, Palette& out, std::string& reason) {
    return !TooBig(size, reason) && ReadHexLines(TextOf(data, size), false, out, reason);
}

bool WriteGpl(const Palette& p, Bytes& bytes, std::string&) {
    std::string text;
    Line(text, std::string(GplHeader), "\n");
    // Left out when empty; ReadGpl then leaves the title empty too.
    if (!p.title.empty()) Line(text, "Name: " + p.title, "\n");
    Line(text, "Columns: 16", "\n");
    for (const std::string& c : p.comments) Line(text, "#" + c, "\n");
    // Writes the entries up to the count, with no padding. A name follows a tab, which ReadGpl
    // trims off again; an unnamed entry ends after blue.
    for (int e = 0; e < p.count; ++e)
        Line(text, Number3(p.vga[e], "%3d %3d %3d") + (p.names[e].empty() ? "" : "\t" + p.names[e]), "\n");
    return Written(text, bytes);
}

bool WriteJasc(const Palette& p, Bytes& bytes, std::string&) {
    // Paint Shop Pro's own line ends.
    std::string text;
    Line(text, std::string(JascHeader), "\r\n");
    Line(text, std::string(JascVersion), "\r\n");
    // Must equal the number of colour lines below, since ReadJasc refuses both more and fewer.
    Line(text, std::to_string(p.count), "\r\n");
    for (int e = 0; e < p.count; ++e) Line(text, Number3(p.vga[e], "%d %d %d"), "\r\n");
    return Written(text, bytes);
}

bool WritePaintNet(const Palette& p, Bytes& bytes, std::string&) {
    std::string text;
    Line(text, ";" + std::string(PaintNetHeader), "\r\n");
    if (!p.title.empty()) Line(text, ";" + std::string(PaintNetName) + " " + p.title, "\r\n");
    for (const std::string& c : p.comments) Line(text, ";" + c, "\r\n");
    Line(text, ";" + std::string(PaintNetColours) + " " + std::to_string(p.count), "\r\n");
    // Each entry gets the alpha FF, which ReadHexLines skips: 16, 32, 48 becomes "FF102030".
    for (int e = 0; e < p.count; ++e) Line(text, Number3(p.vga[e], "FF%02X%02X%02X"), "\r\n");
    return Written(text, bytes);
}

// The file is colour lines and nothing else: title, names and comments are dropped. A ';' line
// here would make IsHex take the file for Paint.NET's.
bool WriteHex(const Palette& p, Bytes& bytes, std::string&) {
    std::string text;
    for (int e = 0; e < p.count; ++e) Line(text, Number3(p.vga[e], "%02x%02x%02x"), "\n");
    return Written(text, bytes);
}

}  // namespace palettefile::kinds
