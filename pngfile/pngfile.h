// PNG files in and out through libpng: palette images index for index, and
// other images as 8-bit RGBA when a program asks for them; the texts are the
// tEXt, zTXt and iTXt chunks.
// Every failure is a false result with one line of reason; nothing is
// allocated for the pixels before the header has been accepted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "image/image.h"

namespace pngfile {

using image::Colour;
using image::Image;
using image::Text;

// What a tool takes. acceptSize sees the header's size before anything is
// allocated for the pixels; it gives the reason when it refuses.
struct Wanted {
    std::uint32_t maxWidth = 0, maxHeight = 0;
    bool colourToo = false;  // also read non-palette images, as RGBA
    // The keywords of the texts to keep; any other text is passed over
    // without being unpacked.
    std::vector<std::string> texts;
    std::function<bool(std::uint32_t width, std::uint32_t height, std::string& why)> acceptSize;
};

// More than any PNG that these tools read needs, metadata and all.
constexpr std::uint32_t MaxFileBytes = 16u << 20;
// The largest single chunk kept in memory (a text or a colour profile).
constexpr std::size_t MaxChunkBytes = 1u << 20;
// A wanted text longer than this, unpacked, is refused; so is a file that
// gives more than MaxTexts different wanted texts.
constexpr std::size_t MaxTextBytes = 256;
constexpr std::size_t MaxTexts = 16;

bool ReadMemory(const std::uint8_t* data, std::size_t size, const Wanted& wanted, Image& image, std::string& why);

// A palette image as an 8-bit palette PNG, into memory.
bool Write(const Image& image, std::vector<std::uint8_t>& png, std::string& why);

}  // namespace pngfile
