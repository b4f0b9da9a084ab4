#include "tileset/tileset.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <new>

#include "platform/host/closing.h"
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

// The set file named by KeepLongFile, and the SetName it was given.
struct LongFile {
    std::string stem;
    std::string name;
};
LongFile Long;

// Found as the PC found it: DRAWN.set is the set "drawn" when it is the one
// such file, and a save writes it under its own name.
std::string SetFileName() { return host::files::AsThePcFindsIt(SetStem() + ".set"); }

// What the set file held when it was last loaded or saved (the blank set
// before either), and how much of the set it covered: the rescue, the
// recovery file and undo ask whether the tiles still match it.
std::array<std::uint8_t, SetFileBytes> Stored{};
volatile std::size_t StoredBytes = SetFileBytes;

// The tiles of before the change under way, for a signal that comes in the
// middle of it. Fixed memory, so that a handler may read it.
std::array<std::uint8_t, SetFileBytes> BeforeChange{};
volatile std::sig_atomic_t ChangeDepth = 0;

// Copies and compares for a signal handler: loads and stores only, no
// library call, a word at a time (the recovery file's look runs them before
// every wait). Tiles and sets are whole words.
constexpr int Word = 8;
static_assert(TileBytes % Word == 0 && SetFileBytes % Word == 0);

void CopyBytes(const std::uint8_t* from, std::uint8_t* to, int n) {
    for (int i = 0; i < n; i += Word) {
        std::uint64_t word;
        std::memcpy(&word, from + i, Word);
        std::memcpy(to + i, &word, Word);
    }
}

bool SameBytes(const std::uint8_t* a, const std::uint8_t* b, int n) {
    for (int i = 0; i < n; i += Word) {
        std::uint64_t x, y;
        std::memcpy(&x, a + i, Word);
        std::memcpy(&y, b + i, Word);
        if (x != y) return false;
    }
    return true;
}

}  // namespace

void NoteStored(std::size_t covered) {
    // A rescue in the middle would compare against a mixture.
    const pc::EndingSignalsHeld held;
    for (int t = 0; t < TileCount; ++t) std::copy(TileSet[t]->begin(), TileSet[t]->end(), Stored.begin() + t * TileBytes);
    StoredBytes = covered < SetFileBytes ? covered : SetFileBytes;
}

// Called from a signal handler too: reads memory only, no library call.
bool DiffersFromStored() {
    if (StoredBytes < SetFileBytes) return true;
    for (int t = 0; t < TileCount; ++t) {
        const Tile* tile = TileSet[t];
        if (tile == nullptr) return false;
        if (!SameBytes(tile->data(), Stored.data() + t * TileBytes, TileBytes)) return true;
    }
    return false;
}

bool DiffersFromStored(const std::uint8_t* set) {
    if (StoredBytes < SetFileBytes) return true;
    return !SameBytes(set, Stored.data(), SetFileBytes);
}

void BeginChange() {
    if (ChangeDepth == 0) {
        for (int t = 0; t < TileCount; ++t) std::copy(TileSet[t]->begin(), TileSet[t]->end(), BeforeChange.begin() + t * TileBytes);
        // The copy is whole before a handler may take it.
        std::atomic_signal_fence(std::memory_order_seq_cst);
    }
    ChangeDepth = ChangeDepth + 1;
}

void EndChange() {
    if (ChangeDepth > 0) ChangeDepth = ChangeDepth - 1;
}

bool WholeTiles(std::uint8_t* into) {
    if (ChangeDepth > 0) {
        CopyBytes(BeforeChange.data(), into, SetFileBytes);
        return true;
    }
    for (int t = 0; t < TileCount; ++t) {
        const std::uint8_t* tile = TileSet[t] != nullptr ? TileSet[t]->data() : nullptr;
        if (tile == nullptr) return false;
        CopyBytes(tile, into + t * TileBytes, TileBytes);
    }
    return true;
}

bool WholeTilesAre(const std::uint8_t* set) {
    if (ChangeDepth > 0) return SameBytes(BeforeChange.data(), set, SetFileBytes);
    for (int t = 0; t < TileCount; ++t) {
        if (TileSet[t] == nullptr) return false;
        if (!SameBytes(TileSet[t]->data(), set + t * TileBytes, TileBytes)) return false;
    }
    return true;
}

void TileSetInit() {
    CurrentTile = 0;
    DrawColour = 100;
    SetName = "Default";
    BlockName = "blank";
    Long = LongFile{};
}

void KeepLongFile(const std::string& stem) { Long = LongFile{stem, SetName}; }

std::string SetStem() { return !Long.stem.empty() && SetName == Long.name ? Long.stem : SetName; }

void AllocateTileSet() {
    ChangeDepth = 0;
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
    host::files::File file;
    if (host::files::OpenReadOnly(SetFileName(), file) != 0) return;
    found = true;
    BeginChange();
    // A short file fills what it covers; the rest keeps the pixels it had.
    std::size_t covered = 0;
    bool whole = true;
    for (int t = 0; t < TileCount; ++t) {
        std::size_t got = 0;
        host::files::Read(file, TileSet[t]->data(), TileBytes, got);
        if (whole) covered += got;
        if (got < TileBytes) whole = false;
    }
    host::files::Close(file);
    NoteStored(covered);
    EndChange();
}

// The 20 tiles go out as one 8000-byte block, so that the file on the disk
// is always a whole set: the old one or the new one.
void SaveSet(bool& saved) {
    std::array<std::uint8_t, SetFileBytes> bytes;
    for (int t = 0; t < TileCount; ++t)
        for (int i = 0; i < TileBytes; ++i) bytes[t * TileBytes + i] = (*TileSet[t])[i];
    saved = host::files::SaveWhole(SetFileName(), bytes.data(), bytes.size()) == 0;
    if (saved) NoteStored();
}

void FillTile(std::uint8_t colour) {
    Tile& tile = Current();
    for (int x = 0; x < TileSide; ++x)
        for (int y = 0; y < TileSide; ++y) Pixel(tile, x, y) = colour;
}

}  // namespace tileset
