// set2png: a tile set as one palette PNG, the tiles side by side.
#include "pngfile/pngfile.h"
#include "tool/layouts.h"
#include "tool/program.h"

namespace {

constexpr tool::Program Program = {
    "set2png",
    "Usage: set2png [--columns N] [--transparent] [--size N] IN.set [OUT.png]\n"
    "Writes the 20 tiles of IN.set as one 8-bit palette PNG, N tiles across\n"
    "(5 by default: 100x80 pixels), with the palette that tiledit shows.\n"
    "OUT.png is IN with the extension .png unless named.\n"
    "\n"
    "  --columns N    1 to 20 tiles across\n"
    "  --transparent  mark colour 0, the tiles' background, transparent\n"
    "  --size N       fit the sheet in N by N pixels (1 to 4096; enlarged only\n"
    "                 by whole multiples), as a preview\n"
    "  --help         show this text\n"
    "  --version      show the version\n",
    ".png"};

}  // namespace

int main(int argc, char** argv) {
    bool transparent = false;
    // A side of 0 means that no preview was asked for. The option's range starts at 1, so 0 stays
    // free as that mark, while columns keeps its default unless --columns replaces it.
    int columns = layouts::DefaultColumns, side = 0;
    const auto job = [&](tool::Run& run) {
        std::string why;
        layouts::SetBytes set;
        // The size asked for is that of the array itself, so the sheet is built only from a
        // completely filled set.
        if (!run.ReadExact(run.in, set.data(), set.size(), "a set file", why)) return run.Fail(run.in, why);
        image::Image sheet = layouts::SheetFromSet(set, columns, transparent);
        // Fitting comes after the sheet is laid out, so N bounds the whole sheet and not one tile:
        // with --columns 1 the sheet is 20x400, and its height decides the scale.
        if (side != 0) sheet = layouts::Fitted(sheet, side);
        std::vector<std::uint8_t> png;
        // The PNG is encoded in memory first; if that fails, Save is not called and no output is
        // begun.
        if (!pngfile::Write(sheet, png, why) || !run.Save(run.out, png, why)) return run.Fail(run.out, why);
        return tool::Written;
    };
    return tool::Main(argc, argv, Program,
                      {{"--columns", 1, layouts::MaxColumns, &columns},
                       {"--transparent", &transparent},
                       {"--size", 1, layouts::MaxPreviewSide, &side}},
                      job);
}
