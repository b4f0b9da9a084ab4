// What the PNG tools take from a PNG file: the sizes of a sheet and of a
// .btm picture, refused from the header before any pixel is read.
#pragma once

#include <string>

#include "pngfile/pngfile.h"
#include "tool/program.h"

namespace wanted {

// The run's input read whole (up to pngfile::MaxFileBytes) and as a PNG of
// what is wanted; false with the reason.
bool Read(const tool::Run& run, const pngfile::Wanted& wanted, pngfile::Image& image, std::string& why);

// What png2set reads: a palette sheet, or with colourToo any sheet as RGBA.
pngfile::Wanted Sheet(bool colourToo);

// What png2btm reads: a 320x200 palette image, with btm2png's spare byte.
pngfile::Wanted Picture();

}  // namespace wanted
