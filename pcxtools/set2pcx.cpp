// set2pcx: a tile set as one 256-colour PCX file, the tiles side by side.
#include "pcxwrite/pcxwrite.h"
#include "tool/layouts.h"
#include "tool/program.h"

namespace {

constexpr tool::Program Program = {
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

int main(int argc, char** argv) {
    // Must outlive the call of tool::Main, which gets its address below. The job captures it by
    // reference, as a copy taken when the lambda is made would stay at the default.
    int columns = layouts::DefaultColumns;
    const auto job = [&](tool::Run& run) {
        std::string why;
        layouts::SetBytes set;
        if (!run.ReadExact(run.in, set.data(), set.size(), "a set file", why)) return run.Fail(run.in, why);
        std::vector<std::uint8_t> pcx;
        // At the default 5 across, the 20 tiles make 100x80 pixels, four rows of 20x20 tiles. A
        // reason in why comes from whichever of Encode and Save failed, since Save runs only after
        // Encode succeeded.
        if (!pcxwrite::Encode(layouts::SheetFromSet(set, columns, false), pcx, why) || !run.Save(run.out, pcx, why))
            return run.Fail(run.out, why);
        return tool::Written;
    };
    return tool::Main(argc, argv, Program, {{"--columns", 1, layouts::MaxColumns, &columns}}, job);
}
