/*
 * Builds the text of a Tiled tileset, as XML or JSON, around one sheet image, and derives the
 * names that go with it from paths. Text does no file access: it joins compile-time sizes with the
 * two caller strings, each escaped for the chosen format. Holds applies the same character test as
 * the XML escaping, so a caller can learn beforehand whether a name would be altered.
 */
#include "tiledtools/tileset.h"

#include <cstdio>

#include "platform/host/host.h"
#include "tool/layouts.h"
#include "tool/program.h"

namespace tiledtileset {

namespace {

constexpr int Side = tileset::TileSide;
constexpr int Count = tileset::TileCount;
constexpr int Columns = layouts::DefaultColumns;
// Pixel size of the whole sheet, derived from the same column count that Text writes, so the two
// cannot disagree: 5 columns of 20-pixel tiles give 100.
constexpr int ImageWidth = Side * Columns;
constexpr int ImageHeight = Side * layouts::SheetRows(Columns);

std::size_t NameStart(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

// Where the extension starts, or the end when there is none.
std::size_t ExtensionStart(const std::string& path) {
    const auto dot = path.rfind('.');
    // The dot must lie beyond the name's first character. In "levels.old/demo" the last dot is at
    // 6 but the name starts at 11, so there is no extension.
    return dot != std::string::npos && dot > NameStart(path) ? dot : path.size();
}

// The cast matters where char is signed: bytes of 0x80 and up would be negative there and fail the
// test, turning UTF-8 names into question marks.
bool XmlHolds(char c) { return static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r'; }

// One pass over the input, so the ampersands it writes are not escaped again.
std::string XmlEscaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default:
                // A control character cannot stand in XML 1.0 even escaped,
                // except these three, which an attribute keeps as references.
                if (c == '\t' || c == '\n' || c == '\r') {
                    char ref[8];
                    std::snprintf(ref, sizeof ref, "&#%d;", c);
                    out += ref;
                } else {
                    out += XmlHolds(c) ? c : '?';
                }
        }
    }
    return out;
}

std::string JsonEscaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", c);
            out += code;
        } else {
            // Bytes from 0x80 up pass unchanged, so the result is UTF-8 only if the input was.
            out += c;
        }
    }
    return out;
}

}  // namespace

bool Holds(Format format, const std::string& name) {
    // JSON can escape every control character, so no name is altered.
    if (format == Format::Json) return true;
    for (const char c : name)
        if (!XmlHolds(c)) return false;
    return true;
}

std::string Stem(const std::string& path) {
    const std::size_t start = NameStart(path);
    // For "levels/demo.set" the name starts at 7 and the extension at 11, leaving the 4 characters
    // "demo".
    return path.substr(start, ExtensionStart(path) - start);
}

std::string SheetPath(const std::string& tilesetPath) { return tool::DefaultOutput(tilesetPath, ".png"); }

bool NamesJson(const std::string& path) {
    const std::string ext = path.substr(ExtensionStart(path));
    // A file called just ".tsj" has an empty extension here and gives false.
    return ext.size() == 4 && host::EndsWithIgnoringCase(ext, ".tsj");
}

std::string Text(Format format, const std::string& name, const std::string& image) {
    const auto n = [](int v) { return std::to_string(v); };
    const std::string version = FormatVersion, tiled = TiledVersion;
    if (format == Format::Xml)
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<tileset version=\"" + version + "\" tiledversion=\"" + tiled + "\" name=\"" + XmlEscaped(name) +
               "\" tilewidth=\"" + n(Side) + "\" tileheight=\"" + n(Side) + "\" tilecount=\"" + n(Count) +
               "\" columns=\"" + n(Columns) + "\">\n"
               " <image source=\"" + XmlEscaped(image) + "\" width=\"" + n(ImageWidth) + "\" height=\"" +
               n(ImageHeight) + "\"/>\n"
               "</tileset>\n";
    // The keys in the order Tiled writes them, and as Tiled, no line end
    // after the last.
    return "{ \"columns\":" + n(Columns) + ",\n"
           " \"image\":\"" + JsonEscaped(image) + "\",\n"
           " \"imageheight\":" + n(ImageHeight) + ",\n"
           " \"imagewidth\":" + n(ImageWidth) + ",\n"
           " \"margin\":0,\n"
           " \"name\":\"" + JsonEscaped(name) + "\",\n"
           " \"spacing\":0,\n"
           " \"tilecount\":" + n(Count) + ",\n"
           " \"tiledversion\":\"" + tiled + "\",\n"
           " \"tileheight\":" + n(Side) + ",\n"
           " \"tilewidth\":" + n(Side) + ",\n"
           " \"type\":\"tileset\",\n"
           " \"version\":\"" + version + "\"\n"
           "}";
}

}  // namespace tiledtileset
