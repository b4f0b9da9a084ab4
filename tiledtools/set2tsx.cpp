// set2tsx: a tile set as a Tiled tileset, the .tsx and the sheet it names.
#include <cstdio>

#include "palette/palettefile.h"
#include "pngtools/command.h"
#include "pngtools/formats.h"
#include "tiledtools/tileset.h"

namespace {

constexpr command::Program Program = {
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

int Misused(const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", Program.name, what.c_str());
    return command::Misused;
}

std::string BaseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
    bool transparent = false;
    std::string paletteName, formatText, in, out;
    switch (command::Parse(argc, argv, Program,
                           {{"--palette", nullptr, &paletteName},
                            {"--transparent", &transparent},
                            {"--format", nullptr, &formatText}},
                           in, out)) {
        case command::Parsed::Answered: return command::Written;
        case command::Parsed::Wrong: return command::Misused;
        case command::Parsed::Run: break;
    }
    using tiledtileset::Format;
    Format format = tiledtileset::NamesJson(out) ? Format::Json : Format::Xml;
    if (formatText == "json") {
        // OUT left to its default follows the format.
        if (out == command::DefaultOutput(in, Program.outExt)) out = command::DefaultOutput(in, ".tsj");
        format = Format::Json;
    } else if (formatText == "xml") {
        format = Format::Xml;
    } else if (!formatText.empty()) {
        return Misused("--format takes xml or json, not \"" + formatText + "\"");
    }
    const std::string sheetPath = tiledtileset::SheetPath(out);
    const std::string sheetName = BaseName(sheetPath);

    std::string why;
    formats::SetBytes set;
    if (!command::ReadExact(in, set.data(), set.size(), "a set file", why)) return command::Fail(Program, in, why);
    pngfile::Image sheet = formats::SheetFromSet(set, formats::DefaultColumns, transparent);
    if (!paletteName.empty()) {
        palettefile::Palette file;
        if (!palettefile::Load(paletteName, "", file, why)) return command::Fail(Program, paletteName, why);
        for (int i = 0; i < palettefile::MaxEntries; ++i)
            sheet.palette[i] = {formats::To8(file.vga[i][0]), formats::To8(file.vga[i][1]), formats::To8(file.vga[i][2])};
    }
    if (!tiledtileset::Holds(format, sheetName))
        return command::Fail(Program, sheetPath, "a control character in the name, which a .tsx cannot hold");
    const std::string text = tiledtileset::Text(format, tiledtileset::Stem(in), sheetName);

    // The sheet first: a tileset is never left naming a sheet that is not there.
    std::vector<std::uint8_t> png;
    if (!pngfile::Write(sheet, png, why) || !command::Save(sheetPath, png, why))
        return command::Fail(Program, sheetPath, why);
    if (!command::Save(out, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), why))
        return command::Fail(Program, out, why);
    return command::Written;
}
