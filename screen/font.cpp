#include "screen/font.h"

#include <algorithm>
#include <iostream>

#include "platform/files.h"
#include "platform/pc.h"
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

}  // namespace

void LoadFont() {
    FontData = pc::Allocate(FontBytes);
    std::size_t got = 0;
    pc::files::File file;
    if (pc::files::OpenReadOnly(FontFileName, file) == 0) {
        pc::files::Read(file, FontData, FontBytes, got);
        pc::files::Close(file);
    }
    got = std::min<std::size_t>(got, FontBytes);
    // A missing or short file would leave glyphs of noise; the program's own
    // copy of the font fills what the file did not give.
    if (got < FontBytes) {
        std::copy(BuiltInFont.begin() + static_cast<std::ptrdiff_t>(got), BuiltInFont.end(), FontData + got);
        std::cerr << "tiledit: " << FontFileName << " not read whole (" << got << " of " << FontBytes
                  << " bytes); using the built-in font for the rest\n"
                  << std::flush;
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
