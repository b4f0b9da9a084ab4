#include "tileset/tileset.h"

#include <new>

#include "platform/host/files.h"
#include "platform/host/save.h"
#include "platform/pc/pc.h"

namespace tileset {

std::array<Tile*, TileCount> TileSet{};
std::uint8_t CurrentTile = 0;
std::uint8_t DrawColour = 100;
std::string SetName = "Default";
std::string BlockName = "blank";

namespace {

// Found as the PC found it: DRAWN.set is the set "drawn" when it is the one
// such file, and a save writes it under its own name.
std::string SetFileName() { return pc::files::AsThePcFindsIt(SetName + ".set"); }

// What the set file held when it was last loaded or saved (the blank set
// before either): the rescue and undo ask whether the tiles still match it.
std::array<std::uint8_t, SetFileBytes> Stored{};

}  // namespace

void NoteStored() {
    for (int t = 0; t < TileCount; ++t)
        for (int i = 0; i < TileBytes; ++i) Stored[t * TileBytes + i] = (*TileSet[t])[i];
}

// Called from a signal handler too: reads memory only, no library call.
bool DiffersFromStored() {
    for (int t = 0; t < TileCount; ++t) {
        const Tile* tile = TileSet[t];
        if (tile == nullptr) return false;
        for (int i = 0; i < TileBytes; ++i)
            if ((*tile)[i] != Stored[t * TileBytes + i]) return true;
    }
    return false;
}

void TileSetInit() {
    CurrentTile = 0;
    DrawColour = 100;
    SetName = "Default";
    BlockName = "blank";
}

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
    NoteStored();
}

void ReleaseTileSet() {
    for (int t = 0; t < TileCount; ++t) {
        pc::Release(reinterpret_cast<std::uint8_t*>(TileSet[t]));
        TileSet[t] = nullptr;
    }
}

void LoadSet(bool& found) {
    found = false;
    // Read-only: a set that may be read is loaded, whether or not it may be
    // written; only a regular file counts as found.
    pc::files::File file;
    if (pc::files::OpenReadOnly(SetFileName(), file) != 0) return;
    found = true;
    // A short file fills what it covers; the rest keeps the pixels it had.
    for (int t = 0; t < TileCount; ++t) {
        std::size_t got = 0;
        pc::files::Read(file, TileSet[t]->data(), TileBytes, got);
    }
    pc::files::Close(file);
    NoteStored();
}

// The 20 tiles go out as one 8000-byte block, so that the file on the disk
// is always a whole set: the old one or the new one.
void SaveSet(bool& saved) {
    std::array<std::uint8_t, SetFileBytes> bytes;
    for (int t = 0; t < TileCount; ++t)
        for (int i = 0; i < TileBytes; ++i) bytes[t * TileBytes + i] = (*TileSet[t])[i];
    saved = pc::files::SaveWhole(SetFileName(), bytes.data(), bytes.size()) == 0;
    if (saved) NoteStored();
}

void FillTile(std::uint8_t colour) {
    Tile& tile = Current();
    for (int x = 0; x < TileSide; ++x)
        for (int y = 0; y < TileSide; ++y) Pixel(tile, x, y) = colour;
}

}  // namespace tileset
