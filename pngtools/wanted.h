// What the PNG tools take from a PNG file: the sizes of a sheet and of a
// .btm picture, refused from the header before any pixel is read.
#pragma once

#include "pngfile/pngfile.h"

#include <string_view>

namespace wanted {

// What a PNG file larger than pngfile::MaxFileBytes is said to be beyond.
constexpr std::string_view Beyond = "the 16 MiB that any picture for these tools needs";
static_assert(pngfile::MaxFileBytes == 16u << 20);

// What png2set reads: a palette sheet, or with colourToo any sheet as RGBA.
pngfile::Wanted Sheet(bool colourToo);

// What png2btm reads: a 320x200 palette image, with btm2png's spare byte.
pngfile::Wanted Picture();

}  // namespace wanted
