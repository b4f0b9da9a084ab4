// png2set: a tile sheet PNG back to a set, index for index.
#include "pngtools/wanted.h"
#include "tool/layouts.h"
#include "tool/program.h"

namespace {

constexpr tool::Program Program = {
    "png2set",
    "Usage: png2set [--nearest] IN.png [OUT.set]\n"
    "Writes the 20 tiles of the palette PNG IN.png, a sheet of 20x20 tiles in\n"
    "1 to 20 columns as set2png writes it, to the set file OUT.set. The pixels'\n"
    "palette indices are the tiles' colours, whatever the PNG's palette; a line\n"
    "on standard error says when its colours differ from tiledit's at entries\n"
    "that the pixels use.\n"
    "OUT.set is IN with the extension .set unless named.\n"
    "\n"
    "  --nearest  map every pixel by its colour, of a palette PNG too, and\n"
    "             take an RGB or grey PNG: each pixel becomes the nearest of\n"
    "             tiledit's colours, as its smoothing chooses them, and a\n"
    "             fully transparent pixel colour 0\n"
    "  --help     show this text\n"
    "  --version  show the version\n",
    ".set"};

}  // namespace

int main(int argc, char** argv) {
    // Declared outside the job because two parties share it: the option table gets its address,
    // and the job, capturing by reference, reads it when it runs. A copy captured here would stay
    // false.
    bool nearest = false;
    const auto job = [&](tool::Run& run) {
        std::string why;
        pngfile::Image sheet;
        if (!wanted::Read(run, wanted::Sheet(nearest), sheet, why)) {
            // The test is for a prefix: rfind from position 0 can match only at the start. The
            // hint therefore hangs on the wording of the reader's message; reword that and the
            // hint silently disappears.
            if (why.rfind("not a palette image", 0) == 0) why += " (--nearest maps its colours to tiledit's)";
            return run.Fail(run.in, why);
        }
        layouts::SetBytes set;
        if (!layouts::SetFromSheet(sheet, set, nearest, why)) return run.Fail(run.in, why);
        if (!run.Save(run.out, set.data(), set.size(), why)) return run.Fail(run.out, why);
        int first = -1;
        // This runs after the save and only notes, so differing colours never cost the user the
        // file. Without a palette, or with --nearest, the indices were not taken from the PNG, so
        // the count is 0 and nothing is said. With unlike 3 and first 70 the line reads "at 3 of
        // the entries its pixels use, the first 70".
        if (const int unlike = sheet.indexed && !nearest ? layouts::EntriesUnlikeEditor(sheet, set, first) : 0;
            unlike > 0)
            run.Note(run.in, "its palette differs from tiledit's at " + std::to_string(unlike) +
                                 " of the entries its pixels use, the first " + std::to_string(first) +
                                 "; the indices are kept (--nearest maps the colours)");
        return tool::Written;
    };
    return tool::Main(argc, argv, Program, {{"--nearest", &nearest}}, job);
}
