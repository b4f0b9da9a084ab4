// The lines on standard error that say how a picture that is not what a
// .btm holds was converted: another size, lines of another length than
// its width needs, another kind of pixel, no 256-colour palette. The conversion itself goes on as for any picture.
#pragma once

#include <string>

namespace fit {

// What the header in pcx::PcxHeader says that does not fit, one line each
// (without the program's and the file's name); none for a picture that fits.
struct Misfits {
    std::string size, lines, kind, palette;
};
Misfits FindMisfits(bool paletteFound);

// Writes each line as "pcx2btm: NAME: what".
void WriteMisfits(const std::string& fileName, bool paletteFound);

}  // namespace fit
