// The level as a picture: every cell its tile as Tiled places it, the
// layers over one another, and the seams that show marked as the set's
// picture marks them.
#pragma once

#include <cstdint>
#include <string>

#include "image/image.h"
#include "tilecheck/level.h"

namespace levelpicture {

// The largest picture drawn, in pixels: a level beyond it at that scale is
// refused, not drawn.
constexpr std::uint64_t MaxPixels = std::uint64_t{1} << 26;

bool Draw(const tiledmap::Map& map, const tilecheck::Tiles& tiles, const tilecheck::Findings& set,
          const level::Findings& findings, const tilecheck::Palette& palette, int scale, image::Image& image,
          std::string& why);

}  // namespace levelpicture
