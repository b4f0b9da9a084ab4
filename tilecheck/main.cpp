// tilecheck: which tiles of a set meet cleanly, which seams show, and
// which tiles repeat another under a turn, mirror or flip.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "palettefile/input.h"
#include "palettefile/palettefile.h"
#include "platform/host/printable.h"
#include "pngfile/pngfile.h"
#include "tilecheck/check.h"
#include "tilecheck/levelrun.h"
#include "tilecheck/picture.h"
#include "tilecheck/report.h"
#include "tool/layouts.h"
#include "tool/program.h"

namespace {

// The scale range 1 to 4 and the default 2 in this text repeat MinScale, MaxScale and DefaultScale
// of picture.h by hand, so a change there has to be made here too.
constexpr tool::Program Program = {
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
    "                      --map: the arrangements, count and first cell added)\n"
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
    .names = tool::Names::InOnly};

}  // namespace

// The options land in these locals through the pointers in the table at the end, and the job reads
// them by reference. The job goes from cheap to costly: the command line, the palette, the set,
// the check, then the outputs, so that a wrong command line is refused before a file is opened.
int main(int argc, char** argv) {
    bool pairs = false, twins = false;
    // 0: not given (the command line takes no empty value, nor a scale of 0).
    int scale = 0;
    std::string pngName, paletteName;
    std::vector<std::string> failOnTexts;
    levelrun::Request level;
    const auto job = [&](tool::Run& run) {
        if (pairs && twins) return run.Wrong("--pairs and --twins: choose one");
        const bool wantPicture = !pngName.empty();
        if (scale != 0 && !wantPicture) return run.Wrong("--scale goes with --png");
        // The picture would end up in the report's stream, or the report in it.
        if (tool::StreamNamed(pngName) == tool::StreamNamed("-"))
            return run.Wrong("--png " + pngName + " is standard output, where the report goes");
        // The default is filled in only now: the test above needs the 0 to tell that --scale was
        // not given, and with the default set earlier it would refuse each run without --png.
        if (scale == 0) scale = picture::DefaultScale;
        report::FailOn failOn;
        // Each text adds to the same gates, so "--fail-on seams=0.5 --fail-on twins" ends with
        // both set.
        for (const std::string& text : failOnTexts)
            if (!report::ParseFailOn(text, failOn))
                return run.Wrong("--fail-on takes seams=X (a score such as 0.5), twins, or both joined by a comma, not \"" +
                                 text + "\"");
        if (level.map.empty() && (!level.tileset.empty() || !level.replaceTwins.empty()))
            return run.Wrong(std::string(level.tileset.empty() ? "--replace-twins" : "--tileset") + " goes with --map");
        if (const std::string wrong = levelrun::Wrong(level); !wrong.empty()) return run.Wrong(wrong);

        std::string why;
        // The editor's colours hold unless a palette file replaces them, and both the check and
        // the pictures take the result.
        tilecheck::Palette palette = editorpalette::EditorPalette;
        if (!paletteName.empty()) {
            palettefile::Palette file;
            if (!paletteinput::Load(run, paletteName, "", file, why)) return run.Fail(paletteName, why);
            palette = palettefile::ColoursOf(file);
        }
        run.Reading(run.in);
        layouts::SetBytes set;
        // TilesOf gets a bare pointer without a length, so the buffer must have been filled to its
        // full size first.
        if (!run.ReadExact(run.in, set.data(), set.size(), "a set file", why)) return run.Fail(run.in, why);
        const tilecheck::Tiles tiles = tilecheck::TilesOf(set.data());
        // The whole set is checked even when a map is given, as the level run takes these findings
        // too.
        const tilecheck::Findings findings = tilecheck::Check(tiles, palette);
        if (!level.map.empty()) {
            // The values go in by position and must follow the order of Request's fields. The
            // braces build a complete new Request before the assignment, which is why level's own
            // strings can be read here.
            level = {level.map, level.tileset, level.replaceTwins, pngName, scale, pairs, twins, failOn, run.in};
            return levelrun::Run(run, level, tiles, findings, palette);
        }

        // The picture is saved before the report is printed, so a picture that cannot be saved
        // ends the run with no report on standard output.
        if (wantPicture) {
            std::vector<std::uint8_t> png;
            if (!pngfile::Write(picture::Draw(tiles, findings, palette, scale), png, why) ||
                !run.Save(pngName, png, why))
                return run.Fail(pngName, why);
        }

        // At most one of the two flags is set here, since the job refuses both together at its
        // start.
        const std::string text = pairs   ? report::PairLines(findings)
                                 : twins ? report::TwinLines(findings)
                                         : report::Report(host::Printable(run.in), findings);
        std::fwrite(text.data(), 1, text.size(), stdout);
        // A full disk or a closed pipe may only show when the buffer is written out, so the flush
        // comes before the exit code is chosen; ferror also catches a failure of the fwrite
        // itself.
        if (std::fflush(stdout) != 0 || std::ferror(stdout))
            return run.Fail("standard output", std::strerror(errno));

        // The gates come last, so a run that fails on them has still given its report and picture.
        const std::string failure = report::Failure(findings, failOn);
        if (!failure.empty()) return run.Fail(run.in, failure);
        return tool::Written;
    };
    return tool::Main(argc, argv, Program,
                      {{"--pairs", &pairs},
                       {"--twins", &twins},
                       {"--png", &pngName},
                       {"--scale", picture::MinScale, picture::MaxScale, &scale},
                       {"--palette", &paletteName},
                       {"--fail-on", &failOnTexts},
                       {"--map", &level.map},
                       {"--tileset", &level.tileset},
                       {"--replace-twins", &level.replaceTwins}},
                      job);
}
