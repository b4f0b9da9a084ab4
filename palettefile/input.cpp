#include "palettefile/input.h"

#include <cstdint>
#include <vector>

#include "pngfile/pngfile.h"

namespace paletteinput {

bool Load(const tool::Run& run, const std::string& name, const std::string& inFormat, palettefile::Palette& palette,
          std::string& why) {
    if (name != tool::StandardStream) return palettefile::Load(name, inFormat, palette, why);
    // The bound of palettefile::Load, which reads no more than a PNG may be.
    std::vector<std::uint8_t> bytes;
    palettefile::Kind kind{};
    palette = palettefile::Palette{};
    return run.ReadWhole(name, pngfile::MaxFileBytes, "any palette file", bytes, why) &&
           palettefile::Parse(bytes.data(), bytes.size(), inFormat, palette, kind, why);
}

}  // namespace paletteinput
