/*
 * Takes one map through loading, checking, the optional picture and copy, the text on standard
 * output and, last, the gates. Any step that fails ends the run through run.Fail, and files saved
 * before it stay. Wrong judges the request by its names alone; Run does not repeat that test, so
 * it has to be asked beforehand.
 */
#include "tilecheck/levelrun.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/host/printable.h"
#include "pngfile/pngfile.h"
#include "tilecheck/level.h"
#include "tilecheck/levelpicture.h"
#include "tilecheck/levelreport.h"

namespace levelrun {

namespace {

// The kind of map a name says, as its copy's name must say it too: "tmx",
// "tmj" or "csv"; empty for none.
std::string Kind(const std::string& path) {
    tiledmap::Format format;
    if (!tiledmap::FormatOf(path, format)) return "";
    switch (format) {
        case tiledmap::Format::Tmx: return "tmx";
        case tiledmap::Format::Tmj: return "tmj";
        case tiledmap::Format::Csv: return "csv";
    }
    return "";
}

}  // namespace

std::string Wrong(const Request& r) {
    if (r.replaceTwins.empty()) return "";
    const std::string kind = Kind(r.map);
    // Tested before the kinds are compared, or a .csv copied to a .csv would pass as the same
    // kind.
    if (kind == "csv") return "--replace-twins writes a copy of a .tmx or .tmj map, not of a .csv";
    if (Kind(r.replaceTwins) != kind)
        return "--replace-twins writes the map's own kind: name the copy ." + (kind.empty() ? "tmx" : kind) + ", not \"" +
               r.replaceTwins + "\"";
    return "";
}

int Run(tool::Run& run, const Request& r, const tilecheck::Tiles& tiles, const tilecheck::Findings& set,
        const tilecheck::Palette& palette) {
    std::string why;
    // The map is an input: no save writes over it.
    run.Reading(r.map);
    tiledmap::Map map;
    if (!tiledmap::Load(r.map, r.tileset, map, why)) return run.Fail(r.map, why);
    level::Findings findings;
    if (!level::Check(map, tiles, set, palette, findings, why)) return run.Fail(r.map, why);

    if (!r.png.empty()) {
        image::Image image;
        std::vector<std::uint8_t> png;
        // The chain stops at the first failure, so nothing is saved unless the picture was drawn
        // and encoded.
        if (!levelpicture::Draw(map, tiles, set, findings, palette, r.scale, image, why) ||
            !pngfile::Write(image, png, why) || !run.Save(r.png, png, why))
            return run.Fail(r.png, why);
    }
    if (!r.replaceTwins.empty()) {
        std::string bytes;
        // Gids of tiles that are not twins come back unchanged.
        const auto mapping = [&](std::uint32_t raw) { return level::Replaced(map, findings, raw); };
        if (!tiledmap::Rewrite(r.map, r.replaceTwins, mapping, bytes, why)) return run.Fail(r.map, why);
        // The copy is made again from the map and the set: saved as a
        // converter's output.
        if (!run.Save(r.replaceTwins, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), why))
            return run.Fail(r.replaceTwins, why);
    }

    const std::string mapName = host::Printable(r.map);
    // With both pairs and twins asked for, pairs wins.
    std::string text = r.pairs   ? levelreport::PairLines(map, findings)
                       : r.twins ? levelreport::TwinLines(map, findings)
                                 : levelreport::Report(mapName, host::Printable(r.set), map, findings);
    // Only the report for a person gets this line, as scripts expect nothing but data lines.
    if (!r.pairs && !r.twins && !r.replaceTwins.empty())
        text += levelreport::Replaced(host::Printable(r.replaceTwins), findings);
    std::fwrite(text.data(), 1, text.size(), stdout);
    // Output is buffered, so a full disk may show only at the flush; ferror also catches an
    // earlier failed write, whose result is not read above.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return run.Fail("standard output", std::strerror(errno));

    // Comes last so that a failing gate still leaves the report and the files behind.
    const std::string failure = levelreport::Failure(map, findings, r.failOn);
    if (!failure.empty()) return run.Fail(r.map, failure);
    return tool::Written;
}

}  // namespace levelrun
