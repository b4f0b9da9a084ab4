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

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include "editor/tileset.h"
#include "platform/install.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "screen/editorscreen.h"
#include "screen/video.h"

namespace {

using Rgba = std::array<std::uint8_t, 4>;

constexpr std::uint8_t FrameColour = 64;  // the darkest grey of the chooser

std::uint8_t Expand(std::uint8_t v) { return static_cast<std::uint8_t>((v * 255 + 31) / 63); }

// The editor's palette as the window shows it; index 0, the tile
// background, is see-through.
std::array<Rgba, 256> EditorColours() {
    pc::Install(pc::MakeHeadlessBackend(nullptr));
    editorscreen::SetupPalette();
    std::array<Rgba, 256> colours{};
    for (int e = 0; e < 256; ++e) {
        std::uint8_t r, g, b;
        video::GetPal(static_cast<std::uint8_t>(e), r, g, b);
        colours[e] = {Expand(r), Expand(g), Expand(b), static_cast<std::uint8_t>(e == 0 ? 0 : 255)};
    }
    return colours;
}

std::vector<Rgba> Draw(const tileset::Tile& tile, const std::array<Rgba, 256>& colours, int size) {
    const int scale = std::max(1, (size + tileset::TileSide / 2) / tileset::TileSide);
    const int frame = std::max(1, size / 32);
    std::vector<Rgba> pixels(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const bool onFrame = x < frame || y < frame || x >= size - frame || y >= size - frame;
            const int c = (x / scale) % tileset::TileSide;
            const int r = (y / scale) % tileset::TileSide;
            pixels[static_cast<std::size_t>(y) * size + x] =
                colours[onFrame ? FrameColour : tile[static_cast<std::size_t>(r) * tileset::TileSide + c]];
        }
    }
    return pixels;
}

bool WritePng(const std::filesystem::path& path, const std::vector<Rgba>& pixels, int size) {
    return stbi_write_png(path.c_str(), size, size, 4, pixels.data(), size * 4) != 0;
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
    const auto colours = EditorColours();
    for (int a = 4; a < argc; ++a) {
        const int size = std::atoi(argv[a]);
        if (size < 1 || size > 1024) {
            std::fprintf(stderr, "mkicon: size %s is not 1..1024\n", argv[a]);
            return 2;
        }
        const auto folder = std::filesystem::path(argv[3]) / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error || !WritePng(folder / "tiledit.png", Draw(tile, colours, size), size)) {
            std::fprintf(stderr, "mkicon: %s: cannot be written\n", (folder / "tiledit.png").c_str());
            return 1;
        }
    }
    return 0;
}
