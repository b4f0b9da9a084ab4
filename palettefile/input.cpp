/*
 * Gets a palette from standard input by reading it whole and parsing the bytes; every other name
 * goes to palettefile::Load.
 */
#include "palettefile/input.h"

#include <cstdint>
#include <vector>

namespace paletteinput {

bool Load(tool::Run& run, const std::string& name, const std::string& inFormat, palettefile::Palette& palette,
          std::string& why) {
    run.Reading(name);
    if (name != tool::StandardStream) return palettefile::Load(name, inFormat, palette, why);
    std::vector<std::uint8_t> bytes;
    palettefile::Kind kind{};
    // Parse runs only after a complete read; the kind it finds is dropped.
    return run.ReadWhole(name, palettefile::MaxFileBytes, "any palette file", bytes, why) &&
           palettefile::Parse(bytes.data(), bytes.size(), inFormat, palette, kind, why);
}

}  // namespace paletteinput
