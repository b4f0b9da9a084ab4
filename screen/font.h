// The font module: 95 shaded 7x9 glyphs from "KW7X9.Fnt", drawn into the
// VirtualScreen relative to a base colour.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace font {

constexpr std::uint32_t FontBytes = 5985;  // 95 glyphs of 63 bytes, codes 32..126
constexpr std::uint32_t GlyphBytes = 63;
constexpr const char* FontFileName = "KW7X9.Fnt";

extern std::uint8_t* FontData;

// The font built into the program, the same bytes as the shipped file.
extern const std::array<std::uint8_t, FontBytes> BuiltInFont;

void LoadFont();
void FreeFont();
void DrawChar(std::uint16_t x, std::uint16_t y, std::uint8_t colour, std::uint8_t code);
void DrawText(std::uint16_t x, std::uint16_t y, std::uint8_t colour, std::string_view text);

}  // namespace font
