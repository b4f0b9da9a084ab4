#include "tilecheck/levelrun.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/host/files.h"
#include "platform/host/save.h"
#include "tilecheck/level.h"
#include "tilecheck/levelpicture.h"
#include "tilecheck/levelreport.h"

namespace levelrun {

namespace {

std::string Extension(const std::string& path) {
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot);
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ext;
}

// The kind of map a name says: "tmx", "tmj" or "csv"; empty for none.
std::string Kind(const std::string& path) {
    const std::string ext = Extension(path);
    if (ext == ".tmx") return "tmx";
    if (ext == ".tmj" || ext == ".json") return "tmj";
    if (ext == ".csv") return "csv";
    return "";
}

}  // namespace

std::string Wrong(const Request& r) {
    if (r.replaceTwins.empty()) return "";
    const std::string kind = Kind(r.map);
    if (kind == "csv") return "--replace-twins writes a copy of a .tmx or .tmj map, not of a .csv";
    if (Kind(r.replaceTwins) != kind)
        return "--replace-twins writes the map's own kind: name the copy ." + (kind.empty() ? "tmx" : kind) + ", not \"" +
               r.replaceTwins + "\"";
    return "";
}

int Run(const command::Program& program, const Request& r, const tilecheck::Tiles& tiles,
        const tilecheck::Findings& set, const tilecheck::Palette& palette) {
    std::string why;
    tiledmap::Map map;
    if (!tiledmap::Load(r.map, r.tileset, map, why)) return command::Fail(program, r.map, why);
    level::Findings findings;
    if (!level::Check(map, tiles, set, palette, findings, why)) return command::Fail(program, r.map, why);

    if (!r.png.empty()) {
        pngfile::Image image;
        std::vector<std::uint8_t> png;
        if (!levelpicture::Draw(map, tiles, set, findings, palette, r.scale, image, why) ||
            !pngfile::Write(image, png, why))
            return command::Fail(program, r.png, why);
        if (pc::files::SameFile(r.png, r.map)) return command::Fail(program, r.png, "not written: it is the map itself");
        // The picture can be made again from the set and the map: not flushed.
        if (const int e = pc::files::SaveWhole(r.png, png.data(), png.size(), pc::files::Durable::Never))
            return command::Fail(program, r.png, std::string("not written: ") + std::strerror(e));
    }
    if (!r.replaceTwins.empty()) {
        std::string bytes;
        const auto mapping = [&](std::uint32_t raw) { return level::Replaced(map, findings, raw); };
        if (!tiledmap::Rewrite(r.map, r.replaceTwins, mapping, bytes, why))
            return command::Fail(program, r.map, why);
        if (pc::files::SameFile(r.replaceTwins, r.map))
            return command::Fail(program, r.replaceTwins, "not written: it is the map itself");
        if (!command::Save(r.replaceTwins, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), why))
            return command::Fail(program, r.replaceTwins, why);
    }

    std::string text = r.pairs   ? levelreport::PairLines(map, findings)
                       : r.twins ? levelreport::TwinLines(map, findings)
                                 : levelreport::Report(r.map, r.set, map, findings);
    if (!r.pairs && !r.twins && !r.replaceTwins.empty()) text += levelreport::Replaced(r.replaceTwins, findings);
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return command::Fail(program, "standard output", std::strerror(errno));

    const std::string failure = levelreport::Failure(map, findings, r.failOn);
    if (!failure.empty()) return command::Fail(program, r.map, failure);
    return command::Written;
}

}  // namespace levelrun
