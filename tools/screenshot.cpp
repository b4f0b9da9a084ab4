// screenshot: draws tiledit's editor screen on the headless PC with a set
// loaded and writes it as a PNG, the way the desktop window shows it: each
// 6-bit DAC value as round(v * 255 / 63) in its palette, the 320x200 frame stretched to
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

#include "tileset/tileset.h"
#include "platform/host/headless.h"
#include "platform/pc/install.h"
#include "platform/pc/pc.h"
#include "pngtools/command.h"
#include "pngtools/formats.h"
#include "pngtools/pngfile.h"
#include "screen/console.h"
#include "screen/editorscreen.h"
#include "screen/font.h"
#include "screen/video.h"

namespace {

constexpr int Width = 960;
constexpr int Height = 720;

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

    // The window shows the frame through the DAC; the picture keeps its
    // indices and takes the DAC as its palette.
    pngfile::Image picture;
    picture.width = Width;
    picture.height = Height;
    for (int e = 0; e < 256; ++e) {
        std::uint8_t r, g, b;
        video::GetPal(static_cast<std::uint8_t>(e), r, g, b);
        picture.palette.push_back({formats::To8(r), formats::To8(g), formats::To8(b)});
    }
    const std::uint8_t* frame = pc::VideoMemory();
    picture.pixels.resize(static_cast<std::size_t>(Width) * Height);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            picture.pixels[static_cast<std::size_t>(y) * Width + x] =
                frame[(y * pc::FrameHeight / Height) * pc::FrameWidth + x * pc::FrameWidth / Width];
    std::vector<std::uint8_t> png;
    std::string why;
    if (!pngfile::Write(picture, png, why) || !command::Save(out.string(), png, why)) {
        std::fprintf(stderr, "screenshot: %s: %s\n", out.c_str(), why.c_str());
        return 1;
    }

    font::FreeFont();
    tileset::ReleaseTileSet();
    video::VideoExit();
    return 0;
}
