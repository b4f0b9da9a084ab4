// screenshot: draws tiledit's editor screen on the headless PC with a set
// loaded and writes it as a PNG, the way the desktop window shows it: each
// 6-bit DAC value as round(v * 255 / 63), the 320x200 frame stretched to
// 4:3 with nearest-neighbour scaling.
//
//   screenshot <set file> <out.png> [tile number 0..19]
//
// The font comes from KW7X9.Fnt in the current directory, as for tiledit.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
#include "platform/headless.h"
#include "platform/install.h"
#include "platform/pc.h"
#include "screen/console.h"
#include "screen/editorscreen.h"
#include "screen/font.h"
#include "screen/video.h"

namespace {

constexpr int Width = 960;
constexpr int Height = 720;

std::uint8_t Expand(std::uint8_t v) { return static_cast<std::uint8_t>((v * 255 + 31) / 63); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: screenshot <set file> <out.png> [tile number 0..19]\n");
        return 2;
    }
    const std::filesystem::path set = std::filesystem::absolute(argv[1]);
    const std::filesystem::path out = std::filesystem::absolute(argv[2]);
    const int tile = argc == 4 ? std::atoi(argv[3]) : 0;
    if (tile < 0 || tile >= tileset::TileCount) {
        std::fprintf(stderr, "screenshot: tile number %d is not 0..19\n", tile);
        return 2;
    }

    pc::Install(pc::MakeHeadlessBackend(nullptr));
    video::VideoInit();
    console::ConsoleInit();
    font::LoadFont();
    tileset::AllocateTileSet();

    // The set is loaded as tiledit loads it: by its name, beside it.
    std::filesystem::current_path(set.parent_path());
    tileset::SetName = set.stem().string().substr(0, tileset::NameLimit);
    bool found = false;
    tileset::LoadSet(found);
    if (!found) {
        std::fprintf(stderr, "screenshot: %s cannot be opened\n", set.c_str());
        return 1;
    }
    tileset::CurrentTile = static_cast<std::uint8_t>(tile);

    video::SetVideoMode(pc::ModeGraphics);
    editorscreen::DrawEditorScreen();

    std::uint8_t colours[256][3];
    for (int e = 0; e < 256; ++e) {
        std::uint8_t r, g, b;
        video::GetPal(static_cast<std::uint8_t>(e), r, g, b);
        colours[e][0] = Expand(r);
        colours[e][1] = Expand(g);
        colours[e][2] = Expand(b);
    }
    const std::uint8_t* frame = pc::VideoMemory();
    std::vector<std::uint8_t> picture(static_cast<std::size_t>(Width) * Height * 3);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const std::uint8_t index = frame[(y * pc::FrameHeight / Height) * pc::FrameWidth + x * pc::FrameWidth / Width];
            std::uint8_t* p = &picture[(static_cast<std::size_t>(y) * Width + x) * 3];
            p[0] = colours[index][0];
            p[1] = colours[index][1];
            p[2] = colours[index][2];
        }
    }
    if (stbi_write_png(out.c_str(), Width, Height, 3, picture.data(), Width * 3) == 0) {
        std::fprintf(stderr, "screenshot: %s cannot be written\n", out.c_str());
        return 1;
    }

    font::FreeFont();
    tileset::ReleaseTileSet();
    video::VideoExit();
    return 0;
}
