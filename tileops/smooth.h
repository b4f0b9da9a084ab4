// Smoothing on the colours the pixels show, mapped back to the palette.
#pragma once

#include <cstdint>

namespace smooth {

std::int16_t ColourDistance(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t entry);
std::uint8_t NearestColour(std::uint8_t r, std::uint8_t g, std::uint8_t b);
void SmoothWrap();
void SmoothNeighbours();

}  // namespace smooth
