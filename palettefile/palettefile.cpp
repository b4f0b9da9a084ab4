/*
 * Holds the table of palette kinds and runs reading and writing through it. Load fetches a file's
 * bytes and hands them to Parse, which picks a row by name or by content and calls its reader.
 * Encode checks a palette and calls the row's writer. The lookups by kind, name and extension walk
 * the same constant table, so the order of its rows decides which content test wins.
 */
#include "palettefile/palettefile.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <new>
#include <string_view>

#include "palettefile/kinds.h"
#include "platform/host/wholefile.h"

namespace palettefile {

namespace {

using namespace kinds;

// One row a kind, in the order the content is tried: the marks of a PNG
// and of the text headers first, then text of colour lines (which decides
// before the fixed sizes of the binary kinds), then those sizes.
constexpr auto Rows = std::to_array<KindRow>({
    {Kind::Png, "png", ".png", "a palette PNG", false, 0, IsPng, nullptr, ReadPng, WritePng, 0},
    {Kind::Gpl, "gpl", ".gpl", "a GIMP palette", true, texts::Names | texts::Title | texts::Comments, IsGpl,
     nullptr, ReadGpl, WriteGpl, 0},
    {Kind::Jasc, "jasc", ".pal", "a JASC palette", true, 0, IsJasc, nullptr, ReadJasc, WriteJasc, 0},
    {Kind::Pcx, "pcx", ".pcx", "a 256-colour PCX picture", false, 0, IsPcx, IsPcxLackingPalette, ReadPcx, nullptr,
     0},
    {Kind::PaintNet, "paintnet", ".txt", "a Paint.NET palette", true, texts::Title | texts::Comments, IsPaintNet,
     nullptr, ReadPaintNet, WritePaintNet, 0},
    {Kind::Hex, "hex", ".hex", "a hex list", true, 0, IsHex, nullptr, ReadHex, WriteHex, 0},
    {Kind::Btm, "btm", ".btm", "a .btm picture", false, 0, IsBtm, nullptr, ReadBtm, WriteBtm, BtmFileBytes},
    {Kind::Act, "act", ".act", "an Adobe colour table", true, 0, IsAct, nullptr, ReadAct, WriteAct, 0},
    {Kind::Vga, "vga", "", "a raw 6-bit palette", false, 0, IsVga, nullptr, ReadVga, WriteVga, 0},
    {Kind::Raw, "raw", "", "a raw 8-bit palette", false, 0, IsRaw, nullptr, ReadRaw, WriteRaw, 0},
});

std::string Lower(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char is needed: std::tolower is undefined for the negative values that
    // a plain char can hold.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Whether `ext` (lower case, with its dot) is one of the row's extensions.
bool HasExtension(const KindRow& row, const std::string& ext) {
    std::string_view list = row.extensions;
    // Takes one extension a pass: ".a/.b" gives ".a", then ".b". Without a slash the whole rest is
    // taken and the list ends. An empty list makes no pass, so such a row matches nothing.
    while (!list.empty()) {
        const auto slash = list.find('/');
        if (Lower(list.substr(0, slash)) == ext) return true;
        list.remove_prefix(slash == std::string_view::npos ? list.size() : slash + 1);
    }
    return false;
}

// Goes over the table twice, so that a `lacking` test cannot take a file that a later row's
// `detect` accepts. The reason is set only when null is returned.
const KindRow* Detect(const std::uint8_t* data, std::size_t size, std::string& reason) {
    for (const KindRow& row : Rows)
        if (row.detect != nullptr && row.detect(data, size)) return &row;
    for (const KindRow& row : Rows)
        if (row.lacking != nullptr && row.lacking(data, size)) return &row;
    reason = size == 0 ? "the file is empty" : "not a palette file of a kind that these tools read";
    return nullptr;
}

// Text the next reader would split or take as something else.
bool OneLine(const std::string& text) {
    return text.find_first_of("\r\n") == std::string::npos;
}

// Looks only at the texts in `kept`: a title of two lines stops a GIMP palette but not a JASC one,
// which has no title.
bool OneLineEach(const Palette& p, unsigned kept) {
    if ((kept & texts::Title) && !OneLine(p.title)) return false;
    if (kept & texts::Names)
        for (const std::string& n : p.names)
            if (!OneLine(n)) return false;
    if (kept & texts::Comments)
        for (const std::string& c : p.comments)
            if (!OneLine(c)) return false;
    return true;
}

}  // namespace

std::span<const KindRow> Kinds() { return Rows; }

// Each Kind has a row, so the fallback just gives the function something valid to return. A kind
// added without a row would be handled as PNG.
const KindRow& RowOf(Kind kind) {
    for (const KindRow& row : Rows)
        if (row.kind == kind) return row;
    return Rows.front();
}

bool KindNamed(const std::string& name, Kind& kind) {
    for (const KindRow& row : Rows)
        if (name == row.name) {
            kind = row.kind;
            return true;
        }
    return false;
}

const char* KindName(Kind kind) { return RowOf(kind).name; }

bool KindOfOutput(const std::string& path, Kind& kind) {
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    // A dot before the last slash belongs to a directory: "out.d/colours" has no extension, while
    // "out.d/colours.GPL" gives ".gpl".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    const std::string ext = Lower(std::string_view(path).substr(dot));
    for (const KindRow& row : Rows)
        if (row.write != nullptr && HasExtension(row, ext)) {
            kind = row.kind;
            return true;
        }
    return false;
}

Palette EditorColours() {
    Palette p;
    for (int e = 0; e < MaxEntries; ++e) {
        const editorpalette::Rgb& c = editorpalette::EditorPalette[e];
        // Copied unchanged, with no 8-bit conversion as in the file readers.
        p.vga[e] = {c.red, c.green, c.blue};
    }
    p.count = MaxEntries;
    p.title = "tiledit";
    return p;
}

bool Parse(const std::uint8_t* data, std::size_t size, const std::string& inFormat, Palette& out, Kind& kind,
           std::string& reason) {
    // Emptied here and again when the reader fails, so a caller never sees half a palette.
    out = Palette{};
    const KindRow* row = nullptr;
    if (inFormat.empty()) {
        row = Detect(data, size, reason);
        if (row == nullptr) return false;
    } else if (KindNamed(inFormat, kind)) {
        row = &RowOf(kind);
    } else {
        reason = "\"" + inFormat + "\" is not a kind of palette file";
        return false;
    }
    kind = row->kind;
    if (row->read(data, size, out, reason)) return true;
    out = Palette{};
    // Tells the user that the kind was their choice, as in "as a hex list: no palette entry"; a
    // detected kind gets no such prefix.
    if (!inFormat.empty()) reason = std::string("as ") + row->what + ": " + reason;
    return false;
}

bool Load(const std::string& path, const std::string& inFormat, Palette& out, std::string& reason) {
    out = Palette{};
    // Tested before the disk is touched; a file of that name can still be read as "./editor".
    if (path == "editor") {
        out = EditorColours();
        return true;
    }
    try {
        const host::files::WholeFile file = host::files::ReadWhole(path, MaxFileBytes);
        if (file.status == host::files::WholeFile::Status::TooBig) {
            reason = std::to_string(file.size) + " bytes, more than any palette file";
            return false;
        }
        if (file.status != host::files::WholeFile::Status::Read) {
            reason = file.error == ENOMEM ? "out of memory" : host::files::SystemReason(file);
            return false;
        }
        Kind kind;
        return Parse(file.bytes.data(), file.bytes.size(), inFormat, out, kind, reason);
    } catch (const std::bad_alloc&) {
        // The exception may come from the middle of a reader, with `out` partly filled.
        out = Palette{};
        reason = "out of memory";
        return false;
    }
}

editorpalette::Palette ColoursOf(const Palette& palette) {
    editorpalette::Palette colours{};
    // Copies all 256 entries whatever the count; the unused ones are black because `vga` starts
    // zeroed.
    for (int e = 0; e < MaxEntries; ++e) colours[e] = {palette.vga[e][0], palette.vga[e][1], palette.vga[e][2]};
    return colours;
}

bool LoadColours(const std::string& path, editorpalette::Palette& colours, std::string& reason) {
    Palette file;
    if (!Load(path, "", file, reason)) return false;
    colours = ColoursOf(file);
    return true;
}

bool Keeps(const Palette& palette, Kind kind, std::string& reason) {
    const KindRow& row = RowOf(kind);
    const struct {
        unsigned text;
        int line;
        const char* what;
    } kept[] = {
        {texts::Names, palette.brokenAt.name, "an entry's name"},
        {texts::Title, palette.brokenAt.title, "the title"},
        {texts::Comments, palette.brokenAt.comment, "a comment"},
    };
    for (const auto& k : kept)
        if ((row.texts & k.text) != 0 && k.line != 0) {
            reason = "line " + std::to_string(k.line) + ": " + k.what + " holds a carriage return, which " + row.what +
                     " cannot keep";
            return false;
        }
    return true;
}

bool Encode(const Palette& palette, Kind kind, Bytes& bytes, std::string& reason) {
    const KindRow& row = RowOf(kind);
    // Where `into` is not 0, `bytes` holds the file to be written into and must survive. Otherwise
    // it is cleared before the checks, so that a refused palette leaves no old bytes behind.
    if (row.into == 0) bytes.clear();
    if (palette.count < 1 || palette.count > MaxEntries) {
        reason = "no palette to write";
        return false;
    }
    // Must come before the writer, since the text writers put names, titles and comments into
    // their lines without looking for line breaks.
    if (!OneLineEach(palette, row.texts)) {
        reason = "a name or comment of more than one line";
        return false;
    }
    if (row.write == nullptr) {
        reason = std::string("palettes are not written as ") + row.what;
        return false;
    }
    return row.write(palette, bytes, reason);
}

}  // namespace palettefile
