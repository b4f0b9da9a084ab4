// set2tsx: a tile set as a Tiled tileset, the .tsx and the sheet it names.
#include <cstdio>

#include "palettefile/input.h"
#include "palettefile/palettefile.h"
#include "pngfile/pngfile.h"
#include "tiledtools/tileset.h"
#include "tool/layouts.h"
#include "tool/program.h"

namespace {

// Converts a tile set to a PNG sheet and a Tiled tileset that names it. The job first settles the
// format and both output names, then builds the sheet in memory, with another palette if one is
// given, and the tileset's text. Only when both outputs have passed their checks are they saved,
// the sheet before the tileset. Each failure ends the job at once through run.
constexpr tool::Program Program = {
    "set2tsx",
    "Usage: set2tsx [--palette FILE] [--transparent] [--format xml|json] IN.set [OUT.tsx]\n"
    "Writes IN.set as a Tiled tileset: OUT.tsx, and beside it the sheet that\n"
    "set2png writes (5 tiles across, 100x80 pixels), OUT with the extension\n"
    ".png. Tile t of the set is tile t of the tileset, in every export.\n"
    "OUT.tsx is IN with the extension .tsx unless named; OUT ending in .tsj\n"
    "writes Tiled's JSON tileset.\n"
    "\n"
    "  --palette FILE     the colours of a palette file that palconv reads,\n"
    "                     instead of tiledit's\n"
    "  --transparent      mark colour 0, the tiles' background, transparent\n"
    "  --format xml|json  the kind of tileset, whatever OUT's extension\n"
    "  --help             show this text\n"
    "  --version          show the version\n",
    ".tsx"};

// Takes what follows the last slash: "out/tiles.png" gives "tiles.png", and a name without a slash
// is returned whole.
std::string BaseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
    bool transparent = false;
    std::string paletteName, formatText;
    const auto job = [&](tool::Run& run) {
        // The tileset names its sheet by the place beside it: both are files.
        if (tool::StreamNamed(run.out) >= 0) return run.Wrong("the tileset and its sheet are files: name OUT.tsx");
        using tiledtileset::Format;
        // The extension of OUT gives the format unless --format overrides it below.
        Format format = tiledtileset::NamesJson(run.out) ? Format::Json : Format::Xml;
        if (formatText == "json") {
            // OUT left to its default follows the format.
            if (run.names.size() == 1) run.out = tool::DefaultOutput(run.in, ".tsj");
            format = Format::Json;
        } else if (formatText == "xml") {
            // An OUT ending in .tsj still gets XML when that is asked for.
            format = Format::Xml;
        } else if (!formatText.empty()) {
            return run.Wrong("--format takes xml or json, not \"" + formatText + "\"");
        }
        // Has to wait until the format is settled, because --format json may just have changed
        // run.out and the sheet takes its name from it.
        const std::string sheetPath = tiledtileset::SheetPath(run.out);
        // The tileset names the sheet without a folder, since the two lie side by side.
        const std::string sheetName = BaseName(sheetPath);

        std::string why;
        layouts::SetBytes set;
        if (!run.ReadExact(run.in, set.data(), set.size(), "a set file", why)) return run.Fail(run.in, why);
        image::Image sheet = layouts::SheetFromSet(set, layouts::DefaultColumns, transparent);
        if (!paletteName.empty()) {
            palettefile::Palette file;
            if (!paletteinput::Load(run, paletteName, "", file, why)) return run.Fail(paletteName, why);
            // Replaces only the sheet's colour table; its pixels are indexes and stay the same.
            // Each of the three components is widened by To8.
            for (int i = 0; i < palettefile::MaxEntries; ++i)
                sheet.palette[i] = {layouts::To8(file.vga[i][0]), layouts::To8(file.vga[i][1]),
                                    layouts::To8(file.vga[i][2])};
        }
        // Asked before any file is written, and only of the bare name, as that is all the tileset
        // will hold.
        if (!tiledtileset::Holds(format, sheetName))
            return run.Fail(sheetPath, "a control character in the name, which a .tsx cannot hold");
        const std::string text = tiledtileset::Text(format, tiledtileset::Stem(run.in), sheetName);

        // Neither is written when either would be refused; then the sheet
        // first: a tileset is never left naming a sheet that is not there.
        if (run.Refuses(sheetPath, why)) return run.Fail(sheetPath, why);
        // Both outputs are asked about before the first save, so a refused tileset does not leave
        // a new sheet behind.
        if (run.Refuses(run.out, why)) return run.Fail(run.out, why);
        std::vector<std::uint8_t> png;
        // The PNG is encoded in memory first, and the save runs only if that worked.
        if (!pngfile::Write(sheet, png, why) || !run.Save(sheetPath, png, why)) return run.Fail(sheetPath, why);
        if (!run.Save(run.out, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), why))
            return run.Fail(run.out, why);
        return tool::Written;
    };
    // The options are handed over as pointers to the locals above, which the job captured by
    // reference and reads when it runs.
    return tool::Main(argc, argv, Program,
                      {{"--palette", &paletteName}, {"--transparent", &transparent}, {"--format", &formatText}},
                      job);
}
