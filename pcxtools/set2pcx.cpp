// set2pcx: a tile set as one 256-colour PCX file, the tiles side by side.
#include <cstdio>

#include "pcxtools/pcxwrite.h"
#include "pngtools/command.h"
#include "pngtools/formats.h"

namespace {

constexpr command::Program Program = {
    "set2pcx",
    "Usage: set2pcx [--columns N] IN.set [OUT.PCX]\n"
    "Writes the 20 tiles of IN.set as one run-length encoded 256-colour PCX\n"
    "file, N tiles across (5 by default: 100x80 pixels), as set2png lays them\n"
    "out, with the palette that tiledit shows. OUT.PCX is IN with the\n"
    "extension .PCX unless named.\n"
    "\n"
    "  --columns N  1 to 20 tiles across\n"
    "  --help       show this text\n"
    "  --version    show the version\n",
    ".PCX"};

}  // namespace

// The order matters: the column count is checked before IN is read, so a bad --columns ends as
// misuse without touching either file.
int main(int argc, char** argv) {
    std::string columnsText, in, out;
    switch (command::Parse(argc, argv, Program, {{"--columns", nullptr, &columnsText}}, in, out)) {
        case command::Parsed::Answered: return command::Written;
        case command::Parsed::Wrong: return command::Misused;
        case command::Parsed::Run: break;
    }
    // Without --columns the text stays empty and this default holds: 5 across gives 4 rows, and at
    // 100x80 pixels each tile is 20x20.
    int columns = formats::DefaultColumns;
    if (!columnsText.empty() && !command::Number(columnsText, 1, formats::MaxColumns, columns)) {
        std::fprintf(stderr, "set2pcx: --columns takes 1 to 20, not \"%s\"\n", columnsText.c_str());
        return command::Misused;
    }

    std::string why;
    formats::SetBytes set;
    // A failure here is reported against IN, while encoding and saving failures below are reported
    // against OUT.
    if (!command::ReadExact(in, set.data(), set.size(), "a set file", why)) return command::Fail(Program, in, why);
    std::vector<std::uint8_t> pcx;
    // The sheet's size follows from columns, and Encode takes it from the image: 20 across makes
    // one row of 400x20. Save is skipped when Encode fails.
    if (!pcxwrite::Encode(formats::SheetFromSet(set, columns, false), pcx, why) || !command::Save(out, pcx, why))
        return command::Fail(Program, out, why);
    return command::Written;
}
