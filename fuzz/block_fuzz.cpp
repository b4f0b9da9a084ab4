// Block import on files of any size and content, kept or refused: the tile
// takes the file's first 400 bytes over its own, or gets every pixel back.
#include <cstdint>
#include <cstring>

#include "editor/blockimport.h"
#include "tileset/tileset.h"
#include "fuzz/scratch.h"
#include "platform/host/headless.h"
#include "platform/pc/install.h"
#include "platform/pc/pc.h"
#include "platform/host/script.h"
#include "screen/console.h"
#include "screen/font.h"
#include "screen/mouse.h"
#include "screen/video.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::EnterScratchDirectory("fuzz_block");
    // The first byte answers the question; the rest is the block file.
    const bool keep = size > 0 && (data[0] & 1) != 0;
    const std::uint8_t* block = size > 0 ? data + 1 : data;
    const std::size_t blockSize = size > 0 ? size - 1 : 0;
    // The name field upper-cases what is typed: the file is F.bkl.
    fuzzing::WriteWhole("F.bkl", block, blockSize);
    static bool fontWritten = false;
    if (!fontWritten) {
        fuzzing::WriteWhole(font::FontFileName, font::BuiltInFont.data(), font::BuiltInFont.size());
        fontWritten = true;
    }

    // "blank" erased, "f" typed and taken, then the answer to "This".
    pc::Install(host::MakeHeadlessBackend(nullptr), host::Script().Text("\b\b\b\b\bf\r").Char(keep ? 'y' : 'n'));
    console::ConsoleInit();
    mouse::MouseInit();
    video::VideoInit();
    font::LoadFont();
    tileset::AllocateTileSet();
    tileset::SetName = "Tiles";
    tileset::BlockName = "blank";
    tileset::Tile before;
    for (int i = 0; i < tileset::TileBytes; ++i) before[i] = static_cast<std::uint8_t>(i * 13);
    tileset::Current() = before;
    try {
        blockimport::ImportBlock();
    } catch (const pc::ProgramEnd&) {
        abort();  // the three keys answer everything the import asks
    }
    tileset::Tile want = before;
    if (keep) std::memcpy(want.data(), block, blockSize < 400 ? blockSize : 400);
    if (tileset::Current() != want || tileset::SetName != "Tiles" || tileset::BlockName != "F") abort();
    tileset::ReleaseTileSet();
    font::FreeFont();
    video::VideoExit();
    return 0;
}
