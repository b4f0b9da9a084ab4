#include "screen/font.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include "platform/host/files.h"
#include "platform/host/host.h"
#include "platform/pc/pc.h"
#include "screen/video.h"

namespace font {

std::uint8_t* FontData = nullptr;

namespace {

constexpr std::uint8_t FirstCode = 32;
constexpr std::uint8_t LastCode = 126;
constexpr int GlyphColumns = 7;
constexpr int GlyphRows = 9;
constexpr std::uint16_t Advance = 8;
constexpr std::size_t TextLimit = 255;
// Where an installed tiledit finds its data, from the folder it runs from.
constexpr const char* InstalledFolder = "../share/tiledit";

// The font file to read: the one in the current folder, as tiledit has
// always taken it, else the copy installed with the program; empty when
// neither is there.
std::string FontPath() {
    using host::Exists;
    if (const std::string here = host::files::AsThePcFindsIt(FontFileName); Exists(here)) return here;
    const std::string folder = host::ProgramFolder();
    if (folder.empty()) return "";
    const std::string installed =
        host::files::AsThePcFindsIt(host::JoinedPath(folder, std::string(InstalledFolder) + "/" + FontFileName));
    return Exists(installed) ? installed : "";
}

void ReportShortFont(const std::string& path, int error, std::size_t got) {
    std::string line = "tiledit: the font file " + path;
    if (error == EINVAL || error == EISDIR)
        line += " is not a regular file";
    else if (error != 0)
        line += std::string(" could not be read (") + std::strerror(error) + ")";
    else
        line += " is too short (" + std::to_string(got) + " of " + std::to_string(FontBytes) + " bytes)";
    line += std::string("; using the built-in font") + (got > 0 ? " for the rest" : "") + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace

void LoadFont() {
    FontData = pc::Allocate(FontBytes);
    std::size_t got = 0;
    const std::string path = FontPath();
    int error = 0;
    host::files::File file;
    if (!path.empty() && (error = host::files::OpenReadOnly(path, file)) == 0) {
        error = host::files::Read(file, FontData, FontBytes, got);
        host::files::Close(file);
    }
    got = std::min<std::size_t>(got, FontBytes);
    // A missing or short file would leave glyphs of noise; the program's own
    // copy of the font fills what the file did not give. Without any file
    // the built-in font is simply the font, and there is nothing to say.
    if (got < FontBytes) {
        std::copy(BuiltInFont.begin() + static_cast<std::ptrdiff_t>(got), BuiltInFont.end(), FontData + got);
        if (!path.empty()) ReportShortFont(path, error, got);
    }
}

void FreeFont() {
    if (FontData != nullptr) {
        pc::Release(FontData);
        FontData = nullptr;
    }
}

void DrawChar(std::uint16_t x, std::uint16_t y, std::uint8_t colour, std::uint8_t code) {
    // Codes without a glyph draw nothing; the caller still advances.
    if (code < FirstCode || code > LastCode) return;
    const std::uint8_t* glyph = FontData + (code - FirstCode) * GlyphBytes;
    for (int col = 0; col < GlyphColumns; ++col) {
        for (int row = 0; row < GlyphRows; ++row) {
            const std::uint8_t v = glyph[col * GlyphRows + row];
            if (v != 0)
                video::PutPixel(static_cast<std::uint16_t>(x + col), static_cast<std::uint16_t>(y + row),
                                static_cast<std::uint8_t>(colour + v - 1));
        }
    }
}

void DrawText(std::uint16_t x, std::uint16_t y, std::uint8_t colour, std::string_view text) {
    const std::size_t length = std::min(text.size(), TextLimit);
    for (std::size_t k = 0; k < length; ++k)
        DrawChar(static_cast<std::uint16_t>(x + Advance * k), y, colour, static_cast<std::uint8_t>(text[k]));
}

}  // namespace font
