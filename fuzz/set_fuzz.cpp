// The set file loader on files of any size and content: the tiles take the
// file's first 8000 bytes, the rest keep what they held, and a save after it
// writes a whole set file.
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "tileset/tileset.h"
#include "fuzz/scratch.h"
#include "platform/host/headless.h"
#include "platform/pc/install.h"
#include "platform/pc/pc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::EnterScratchDirectory("fuzz_set");
    fuzzing::WriteWhole("f.set", data, size);
    pc::Install(host::MakeHeadlessBackend(nullptr));
    tileset::AllocateTileSet();
    for (int t = 0; t < tileset::TileCount; ++t) tileset::TileSet[t]->fill(static_cast<std::uint8_t>(t + 1));
    tileset::SetName = "f";
    bool found = false;
    tileset::LoadSet(found);
    if (!found) abort();
    for (std::size_t i = 0; i < static_cast<std::size_t>(tileset::SetFileBytes); ++i) {
        const std::uint8_t want = i < size ? data[i] : static_cast<std::uint8_t>(i / tileset::TileBytes + 1);
        if ((*tileset::TileSet[i / tileset::TileBytes])[i % tileset::TileBytes] != want) abort();
    }
    bool saved = false;
    tileset::SaveSet(saved);
    if (!saved || std::filesystem::file_size("f.set") != static_cast<std::uintmax_t>(tileset::SetFileBytes)) abort();
    tileset::ReleaseTileSet();
    return 0;
}
