// png2btm: a 320x200 PNG as a .btm picture, index for index, or colour for
// colour when it has no palette.
#include "pngtools/command.h"
#include "pngtools/formats.h"

namespace {

// The last value is the output's extension; the two switches after it in Program keep their
// default of false, so a second file name is allowed but not required.
constexpr command::Program Program = {
    "png2btm",
    "Usage: png2btm IN.png [OUT.btm]\n"
    "Writes the 320x200 palette PNG IN.png as the .btm picture OUT.btm: the\n"
    "pixels' palette indices as they are, the palette as 6-bit components\n"
    "v >> 2 (entries past the PNG's palette 0), and the spare byte\n"
    "from btm2png's text chunk, or 0. An opaque RGB or grey PNG of at most 256\n"
    "colours is converted exactly, its colours the palette in the order in\n"
    "which they first appear, row by row from the top. OUT.btm is IN with the\n"
    "extension .btm unless named.\n"
    "\n"
    "  --help     show this text\n"
    "  --version  show the version\n",
    ".btm"};

}  // namespace

// Reads, converts and saves in that order, so a picture that is refused never reaches Save.
int main(int argc, char** argv) {
    std::string in, out;
    switch (command::Parse(argc, argv, Program, {}, in, out)) {
        case command::Parsed::Answered: return command::Written;
        case command::Parsed::Wrong: return command::Misused;
        case command::Parsed::Run: break;
    }

    std::string why;
    pngfile::Image picture;
    formats::BtmBytes btm;
    // The conversion runs only if the read succeeded. Either one leaves its reason in `why`, and
    // both failures are reported against the input, while a failed save names the output.
    if (!pngfile::ReadFile(in, formats::PictureWanted(), picture, why) || !formats::BtmFromPicture(picture, btm, why))
        return command::Fail(Program, in, why);
    if (!command::Save(out, btm.data(), btm.size(), why)) return command::Fail(Program, out, why);
    return command::Written;
}
