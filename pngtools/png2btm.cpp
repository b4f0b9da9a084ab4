// png2btm: a 320x200 PNG as a .btm picture, index for index, or colour for
// colour when it has no palette.
#include "pngtools/wanted.h"
#include "tool/layouts.h"
#include "tool/program.h"

namespace {

constexpr tool::Program Program = {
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

int main(int argc, char** argv) {
    // Nothing is written until the whole picture is converted in memory, so a PNG that is refused
    // leaves OUT.btm untouched.
    const auto job = [](tool::Run& run) {
        std::string why;
        pngfile::Image picture;
        layouts::BtmBytes btm;
        // The order matters: || stops at the first failure, so the conversion never sees a picture
        // that was not read, and why holds the reason of the step that failed. Both are faults of
        // the input, hence run.in.
        if (!wanted::Read(run, wanted::Picture(), picture, why) ||
            !layouts::BtmFromPicture(picture, btm, why))
            return run.Fail(run.in, why);
        // From here a failure concerns the output, so the message names run.out.
        if (!run.Save(run.out, btm.data(), btm.size(), why)) return run.Fail(run.out, why);
        return tool::Written;
    };
    return tool::Main(argc, argv, Program, {}, job);
}
