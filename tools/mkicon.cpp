// mkicon: draws tiledit's desktop icon from one tile of a set, in the
// editor's palette, at the sizes desktops ask for. The tile repeats without
// seams, so each size shows it at a whole number of pixels a tile pixel,
// repeated to fill the square, inside a dark frame.
//
//   mkicon <set file> <tile 0..19> <folder> <size>...
//
// writes <folder>/<size>x<size>/apps/tiledit.png for each size.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/host/printable.h"
#include "pngfile/pngfile.h"
#include "screen/editorpalette.h"
#include "tileset/tileset.h"
#include "tool/layouts.h"
#include "tool/program.h"

namespace {

constexpr const char* Usage = "usage: mkicon <set file> <tile 0..19> <folder> <size>...\n";
constexpr tool::Program Program = {"mkicon", Usage, "", tool::Names::Free};

constexpr std::uint8_t FrameColour = 64;  // the darkest grey of the chooser

// The tile repeated over the square, in the editor's palette; index 0, the
// tile background, is see-through.
image::Image Draw(const tileset::Tile& tile, int size) {
    image::Image icon;
    icon.width = icon.height = static_cast<std::uint32_t>(size);
    for (const editorpalette::Rgb& c : editorpalette::EditorPalette)
        icon.palette.push_back({layouts::To8(c.red), layouts::To8(c.green), layouts::To8(c.blue)});
    icon.alpha = {0};
    const int scale = std::max(1, (size + tileset::TileSide / 2) / tileset::TileSide);
    const int frame = std::max(1, size / 32);
    icon.pixels.resize(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const bool onFrame = x < frame || y < frame || x >= size - frame || y >= size - frame;
            const int c = (x / scale) % tileset::TileSide;
            const int r = (y / scale) % tileset::TileSide;
            icon.pixels[static_cast<std::size_t>(y) * size + x] =
                onFrame ? FrameColour : tile[static_cast<std::size_t>(r) * tileset::TileSide + c];
        }
    }
    return icon;
}

bool WritePng(const tool::Run& run, const std::filesystem::path& path, const image::Image& icon) {
    std::vector<std::uint8_t> png;
    std::string why;
    return pngfile::Write(icon, png, why) && run.Save(path.string(), png, why);
}

int MakeIcons(tool::Run& run) {
    const std::vector<std::string>& args = run.names;
    if (args.size() < 4) {
        std::fprintf(stderr, "%s", Usage);
        return tool::Misused;
    }
    const int number = std::atoi(args[1].c_str());
    run.Reading(args[0]);
    std::ifstream in(args[0], std::ios::binary);
    tileset::Tile tile{};
    in.seekg(static_cast<std::streamoff>(number) * tileset::TileBytes);
    if (number < 0 || number >= tileset::TileCount ||
        !in.read(reinterpret_cast<char*>(tile.data()), static_cast<std::streamsize>(tile.size()))) {
        return run.Fail(args[0], "no tile " + args[1]);
    }
    for (std::size_t a = 3; a < args.size(); ++a) {
        const int size = std::atoi(args[a].c_str());
        if (size < 1 || size > 1024) {
            std::fprintf(stderr, "mkicon: size %s is not 1..1024\n", host::Printable(args[a]).c_str());
            return tool::Misused;
        }
        const auto folder = std::filesystem::path(args[2]) / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error || !WritePng(run, folder / "tiledit.png", Draw(tile, size)))
            return run.Fail((folder / "tiledit.png").string(), "cannot be written");
    }
    return tool::Written;
}

}  // namespace

int main(int argc, char** argv) { return tool::Main(argc, argv, Program, {}, MakeIcons); }
