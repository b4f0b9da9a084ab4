// screenshot: draws tiledit's editor screen on the headless PC with a set
// loaded and writes it as a PNG, the way a 960x720 window shows it: each
// 6-bit DAC value as round(v * 255 / 63), the 320x200 frame placed and
// scaled by the window's own placement (sharp scaling unless told).
//
//   screenshot <set file> <out.png> [tile number 0..19] [sharp|nearest|whole]
//
// The font comes from KW7X9.Fnt in the current directory, as for tiledit.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <png.h>

#include "platform/window/placement.h"
#include "tileset/tileset.h"
#include "platform/host/headless.h"
#include "platform/host/printable.h"
#include "platform/pc/install.h"
#include "platform/pc/pc.h"
#include "screen/console.h"
#include "screen/editorscreen.h"
#include "screen/font.h"
#include "screen/video.h"
#include "tool/layouts.h"
#include "tool/program.h"

namespace {

constexpr const char* Usage =
    "usage: screenshot <set file> <out.png> [tile number 0..19] [sharp|nearest|whole]\n";
constexpr tool::Program Program = {"screenshot", Usage, "", tool::Names::Free};

constexpr int Width = 960;
constexpr int Height = 720;

// An 8-bit RGB PNG: the mixed pixels of sharp scaling need more than a palette.
bool WritePng(const tool::Run& run, const std::string& path, const std::vector<std::uint8_t>& rgb, std::string& why) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = Width;
    image.height = Height;
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr)) {
        why = image.message;
        return false;
    }
    std::vector<std::uint8_t> png(size);
    if (!png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr)) {
        why = image.message;
        return false;
    }
    png.resize(size);
    return run.Save(path, png, why);
}

int Draw(tool::Run& run) {
    const std::vector<std::string>& args = run.names;
    if (args.size() < 2 || args.size() > 4) {
        std::fprintf(stderr, "%s", Usage);
        return tool::Misused;
    }
    window::placement::Scaling scaling = window::placement::Scaling::Sharp;
    if (args.size() == 4 && !window::placement::ScalingFromName(args[3], scaling)) {
        std::fprintf(stderr, "screenshot: %s is not sharp, nearest or whole\n", host::Printable(args[3]).c_str());
        return tool::Misused;
    }
    const std::filesystem::path set = std::filesystem::absolute(args[0]);
    const std::filesystem::path out = std::filesystem::absolute(args[1]);
    run.Reading(set.string());
    const int tile = args.size() >= 3 ? std::atoi(args[2].c_str()) : 0;
    if (tile < 0 || tile >= tileset::TileCount) {
        std::fprintf(stderr, "screenshot: tile number %d is not 0..19\n", tile);
        return tool::Misused;
    }

    pc::Install(host::MakeHeadlessBackend(nullptr));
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
        std::fprintf(stderr, "screenshot: %s cannot be opened\n", host::Printable(set.string()).c_str());
        return tool::Failed;
    }
    tileset::CurrentTile = static_cast<std::uint8_t>(tile);

    video::SetVideoMode(pc::ModeGraphics);
    editorscreen::DrawEditorScreen();

    // The window shows the frame through the DAC, placed and scaled as here.
    std::array<std::uint32_t, 256> colours{};
    for (int e = 0; e < 256; ++e) {
        std::uint8_t r, g, b;
        video::GetPal(static_cast<std::uint8_t>(e), r, g, b);
        colours[e] = 0xFF000000u | std::uint32_t{layouts::To8(r)} << 16 | std::uint32_t{layouts::To8(g)} << 8 |
                     layouts::To8(b);
    }
    const std::uint8_t* frame = pc::VideoMemory();
    std::vector<std::uint32_t> argb(pc::FrameBytes);
    for (std::size_t i = 0; i < argb.size(); ++i) argb[i] = colours[frame[i]];
    const auto where = window::placement::Place(pc::FrameWidth, pc::FrameHeight, Width, Height, Width, Height, scaling);
    std::vector<std::uint32_t> window(static_cast<std::size_t>(Width) * Height, 0xFF000000u);
    window::placement::Scale(where, argb.data(), 0, where.frame.h, 0, where.frame.w,
                         window.data() + static_cast<std::size_t>(where.frame.y) * Width + where.frame.x, Width);
    std::vector<std::uint8_t> rgb;
    rgb.reserve(window.size() * 3);
    for (std::uint32_t c : window) {
        rgb.push_back(static_cast<std::uint8_t>(c >> 16));
        rgb.push_back(static_cast<std::uint8_t>(c >> 8));
        rgb.push_back(static_cast<std::uint8_t>(c));
    }
    std::string why;
    if (!WritePng(run, out.string(), rgb, why)) return run.Fail(out.string(), why);

    font::FreeFont();
    tileset::ReleaseTileSet();
    video::VideoExit();
    return tool::Written;
}

}  // namespace

int main(int argc, char** argv) { return tool::Main(argc, argv, Program, {}, Draw); }
