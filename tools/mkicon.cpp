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

#include "tileset/tileset.h"
#include "pngtools/command.h"
#include "pngtools/formats.h"
#include "pngtools/pngfile.h"
#include "screen/editorpalette.h"

namespace {

constexpr std::uint8_t FrameColour = 64;  // the darkest grey of the chooser

// The tile repeated over the square, in the editor's palette; index 0, the
// tile background, is see-through.
pngfile::Image Draw(const tileset::Tile& tile, int size) {
    pngfile::Image icon;
    icon.width = icon.height = static_cast<std::uint32_t>(size);
    for (const editorpalette::Rgb& c : editorpalette::EditorPalette)
        icon.palette.push_back({formats::To8(c.red), formats::To8(c.green), formats::To8(c.blue)});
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

bool WritePng(const std::filesystem::path& path, const pngfile::Image& icon) {
    std::vector<std::uint8_t> png;
    std::string why;
    return pngfile::Write(icon, png, why) && command::Save(path.string(), png, why);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: mkicon <set file> <tile 0..19> <folder> <size>...\n");
        return 2;
    }
    const int number = std::atoi(argv[2]);
    std::ifstream in(argv[1], std::ios::binary);
    tileset::Tile tile{};
    in.seekg(static_cast<std::streamoff>(number) * tileset::TileBytes);
    if (number < 0 || number >= tileset::TileCount ||
        !in.read(reinterpret_cast<char*>(tile.data()), static_cast<std::streamsize>(tile.size()))) {
        std::fprintf(stderr, "mkicon: %s: no tile %s\n", argv[1], argv[2]);
        return 1;
    }
    for (int a = 4; a < argc; ++a) {
        const int size = std::atoi(argv[a]);
        if (size < 1 || size > 1024) {
            std::fprintf(stderr, "mkicon: size %s is not 1..1024\n", argv[a]);
            return 2;
        }
        const auto folder = std::filesystem::path(argv[3]) / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error || !WritePng(folder / "tiledit.png", Draw(tile, size))) {
            std::fprintf(stderr, "mkicon: %s: cannot be written\n", (folder / "tiledit.png").c_str());
            return 1;
        }
    }
    return 0;
}
