// tilecheck: which tiles of a set meet cleanly, which seams show, and
// which tiles repeat another under a turn, mirror or flip.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "palette/palettefile.h"
#include "platform/host/options.h"
#include "platform/host/save.h"
#include "pngtools/command.h"
#include "pngtools/formats.h"
#include "tilecheck/check.h"
#include "tilecheck/levelrun.h"
#include "tilecheck/picture.h"
#include "tilecheck/report.h"

namespace {

constexpr command::Program Program = {
    .name = "tilecheck",
    .usage =
    "Usage: tilecheck [--map MAP [--tileset NAME] [--replace-twins OUT]] [--pairs | --twins]\n"
    "                 [--png FILE [--scale N]] [--palette FILE] [--fail-on seams=X,twins] NAME.set\n"
    "Reports how the non-empty tiles of NAME.set meet to the right and below,\n"
    "themselves included (a score of 1.00 or more: the seam shows), and which\n"
    "tiles repeat another one as it is or turned, mirrored or flipped.\n"
    "With --map, about the level instead: the pairs that a Tiled map puts side\n"
    "by side, with Tiled's flips, and the twins among the tiles it uses.\n"
    "\n"
    "  --map MAP           a Tiled map (.tmx, .tmj, or a layer's .csv) that uses the set\n"
    "  --tileset NAME      the map's tileset that is the set, when it has several\n"
    "  --replace-twins OUT a copy of the map with each twin's cells the tile it\n"
    "                      repeats, flipped to the same picture\n"
    "  --pairs             instead, one line a pair: A, B, right|below, score (with\n"
    "                      --map: arrangements, count and first cell added)\n"
    "  --twins             instead, one line a pair of twins: A, B, the commands\n"
    "                      that turn A into B (same, rotate, mirror, flip, ...)\n"
    "  --png FILE          also a picture: each tile tiled 3x3, marked (the level)\n"
    "  --scale N           the picture's scale, 1 to 4 (2)\n"
    "  --palette FILE      the colours of a palette file that palconv reads,\n"
    "                      instead of tiledit's\n"
    "  --fail-on seams=X   exit 1 when a tile's seam with itself scores above X\n"
    "                      (with --map: any seam of the level)\n"
    "  --fail-on twins     exit 1 when two tiles are twins (both: seams=X,twins;\n"
    "                      given again, the gates add up)\n"
    "  --help              show this text\n"
    "  --version           show the version\n",
    .outExt = nullptr,
    .inputOnly = true};

int Misused(const std::string& what) { return pc::options::Wrong({Program.name, Program.usage, ""}, what); }

}  // namespace

int main(int argc, char** argv) {
    bool pairs = false, twins = false;
    // The command line takes no empty value: an empty one was not given.
    std::string pngName, scaleText, paletteName, in, unused;
    levelrun::Request level;
    std::vector<std::string> failOnTexts;
    switch (command::Parse(argc, argv, Program,
                           {{"--pairs", &pairs},
                            {"--twins", &twins},
                            {"--png", nullptr, &pngName},
                            {"--scale", nullptr, &scaleText},
                            {"--palette", nullptr, &paletteName},
                            {"--fail-on", nullptr, nullptr, &failOnTexts},
                            {"--map", nullptr, &level.map},
                            {"--tileset", nullptr, &level.tileset},
                            {"--replace-twins", nullptr, &level.replaceTwins}},
                           in, unused)) {
        case command::Parsed::Answered: return command::Written;
        case command::Parsed::Wrong: return command::Misused;
        case command::Parsed::Run: break;
    }
    if (pairs && twins) return Misused("--pairs and --twins: choose one");
    const bool wantPicture = !pngName.empty();
    int scale = picture::DefaultScale;
    if (!scaleText.empty() && !command::Number(scaleText, picture::MinScale, picture::MaxScale, scale))
        return Misused("--scale takes 1 to 4, not \"" + scaleText + "\"");
    if (!scaleText.empty() && !wantPicture) return Misused("--scale goes with --png");
    report::FailOn failOn;
    for (const std::string& text : failOnTexts)
        if (!report::ParseFailOn(text, failOn))
            return Misused("--fail-on takes seams=X (a score such as 0.5), twins, or both joined by a comma, not \"" +
                           text + "\"");
    if (level.map.empty() && (!level.tileset.empty() || !level.replaceTwins.empty()))
        return Misused(std::string(level.tileset.empty() ? "--replace-twins" : "--tileset") + " goes with --map");
    if (const std::string wrong = levelrun::Wrong(level); !wrong.empty()) return Misused(wrong);

    std::string why;
    tilecheck::Palette palette = editorpalette::EditorPalette;
    if (!paletteName.empty()) {
        palettefile::Palette file;
        if (!palettefile::Load(paletteName, "", file, why)) return command::Fail(Program, paletteName, why);
        for (int i = 0; i < palettefile::MaxEntries; ++i) palette[i] = {file.vga[i][0], file.vga[i][1], file.vga[i][2]};
    }
    formats::SetBytes set;
    if (!command::ReadExact(in, set.data(), set.size(), "a set file", why)) return command::Fail(Program, in, why);
    const tilecheck::Tiles tiles = tilecheck::TilesOf(set.data());
    const tilecheck::Findings findings = tilecheck::Check(tiles, palette);
    if (!level.map.empty()) {
        level = {level.map, level.tileset, level.replaceTwins, pngName, scale, pairs, twins, failOn, in};
        return levelrun::Run(Program, level, tiles, findings, palette);
    }

    if (wantPicture) {
        std::vector<std::uint8_t> png;
        if (!pngfile::Write(picture::Draw(tiles, findings, palette, scale), png, why))
            return command::Fail(Program, pngName, why);
        // The picture can be made again from the set: not flushed.
        if (const int e = pc::files::SaveWhole(pngName, png.data(), png.size(), pc::files::Durable::Never))
            return command::Fail(Program, pngName, std::string("not written: ") + std::strerror(e));
    }

    const std::string text = pairs   ? report::PairLines(findings)
                             : twins ? report::TwinLines(findings)
                                     : report::Report(in, findings);
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return command::Fail(Program, "standard output", std::strerror(errno));

    const std::string failure = report::Failure(findings, failOn);
    if (!failure.empty()) return command::Fail(Program, in, failure);
    return command::Written;
}
