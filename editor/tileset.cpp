#include "editor/tileset.h"

#include <filesystem>
#include <new>
#include <system_error>

#include "platform/files.h"
#include "platform/pc.h"

namespace tileset {

std::array<Tile*, TileCount> TileSet{};
std::uint8_t CurrentTile = 0;
std::uint8_t DrawColour = 100;
std::string SetName = "Default";
std::string BlockName = "blank";

namespace {

std::string SetFileName() { return SetName + ".set"; }

// The file a save must replace: a set name that is a link keeps its link,
// and the file it points at receives the new tiles.
std::string ReplacementTarget(const std::string& name) {
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(name, error))) return name;
    const auto real = std::filesystem::weakly_canonical(name, error);
    return error ? name : real.string();
}

bool Exists(const std::string& name) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::status(name, error));
}

}  // namespace

void AllocateTileSet() {
    for (int t = 0; t < TileCount; ++t) {
        // A fresh block holds whatever the heap left in it; the tile starts
        // its life there without being cleared.
        TileSet[t] = new (pc::Allocate(TileBytes)) Tile;
    }
    for (int t = TileCount - 1; t >= 0; --t) {
        CurrentTile = static_cast<std::uint8_t>(t);
        FillTile(0);
    }
}

void ReleaseTileSet() {
    for (int t = 0; t < TileCount; ++t) {
        pc::Release(reinterpret_cast<std::uint8_t*>(TileSet[t]));
        TileSet[t] = nullptr;
    }
}

void LoadSet(bool& found) {
    found = false;
    pc::files::File file;
    if (pc::files::OpenExisting(SetFileName(), file) != 0) return;
    found = true;
    // A short file fills what it covers; the rest keeps the pixels it had.
    for (int t = 0; t < TileCount; ++t) {
        std::size_t got = 0;
        pc::files::Read(file, TileSet[t]->data(), TileBytes, got);
    }
    pc::files::Close(file);
}

// The new set goes into a file of its own beside the old one and takes the
// old one's name only when every byte is on the disk: a full disk or a
// failing device leaves the previous set as it was, and is reported.
void SaveSet(bool& saved) {
    saved = false;
    const std::string name = SetFileName();
    if (Exists(name) && !pc::files::Writable(name)) return;
    const std::string target = ReplacementTarget(name);

    pc::files::File file;
    std::string temporary;
    if (pc::files::CreateTemporary(target, file, temporary) != 0) return;

    bool written = true;
    for (int t = 0; t < TileCount && written; ++t) {
        std::size_t put = 0;
        written = pc::files::Write(file, TileSet[t]->data(), TileBytes, put) == 0 && put == TileBytes;
    }
    written = written && pc::files::Flush(file) == 0;
    written = pc::files::Close(file) == 0 && written;
    written = written && pc::files::Replace(temporary, target) == 0;
    if (!written) {
        pc::files::Remove(temporary);
        return;
    }
    saved = true;
}

void FillTile(std::uint8_t colour) {
    Tile& tile = Current();
    for (int x = 0; x < TileSide; ++x)
        for (int y = 0; y < TileSide; ++y) Pixel(tile, x, y) = colour;
}

}  // namespace tileset
