// set2png: a tile set as one palette PNG, the tiles side by side.
#include <cstdio>

#include "pngtools/command.h"
#include "pngtools/formats.h"

namespace {

// The counts and limits in the usage text are typed out by hand, so a change to the formats
// constants behind --columns and --size has to be repeated here.
constexpr command::Program Program = {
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

// Both numbers are checked before the set is read, and the PNG is built whole in memory before
// Save is called, so a bad option or input ends the run before any output is saved.
int main(int argc, char** argv) {
    bool transparent = false;
    std::string columnsText, sizeText, in, out;
    switch (command::Parse(argc, argv, Program,
                           {{"--columns", nullptr, &columnsText},
                            {"--transparent", &transparent},
                            {"--size", nullptr, &sizeText}},
                           in, out)) {
        case command::Parsed::Answered: return command::Written;
        case command::Parsed::Wrong: return command::Misused;
        case command::Parsed::Run: break;
    }
    int columns = formats::DefaultColumns;
    // An empty text means that no number was given, and columns then keeps its default.
    if (!columnsText.empty() && !command::Number(columnsText, 1, formats::MaxColumns, columns)) {
        std::fprintf(stderr, "set2png: --columns takes 1 to 20, not \"%s\"\n", columnsText.c_str());
        return command::Misused;
    }
    // Zero stands for no preview; the range accepted below starts at 1, so a given size cannot be
    // mistaken for it.
    int side = 0;
    if (!sizeText.empty() && !command::Number(sizeText, 1, formats::MaxPreviewSide, side)) {
        std::fprintf(stderr, "set2png: --size takes 1 to %d, not \"%s\"\n", formats::MaxPreviewSide, sizeText.c_str());
        return command::Misused;
    }

    std::string why;
    formats::SetBytes set;
    // A failure here is reported against the input's name, the later ones against the output's.
    if (!command::ReadExact(in, set.data(), set.size(), "a set file", why)) return command::Fail(Program, in, why);
    std::vector<std::uint8_t> png;
    pngfile::Image sheet = formats::SheetFromSet(set, columns, transparent);
    if (side != 0) sheet = formats::Fitted(sheet, side);
    // The || keeps Save from running when Write has failed, and why then holds the reason of the
    // step that stopped.
    if (!pngfile::Write(sheet, png, why) || !command::Save(out, png, why))
        return command::Fail(Program, out, why);
    return command::Written;
}
