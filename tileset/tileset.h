// The tile set: tiledit's document, its names and its set file.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tileset {

constexpr int TileSide = 20;
constexpr int TileBytes = 400;
constexpr int TileCount = 20;
constexpr int SetFileBytes = TileCount * TileBytes;  // 8000
constexpr std::size_t NameLimit = 8;

using Tile = std::array<std::uint8_t, TileBytes>;  // pixel (c, r) at r * 20 + c

extern std::array<Tile*, TileCount> TileSet;
extern std::uint8_t CurrentTile;  // 0..19
extern std::uint8_t DrawColour;
extern std::string SetName;    // 1..8 characters
extern std::string BlockName;  // "blank" at start-up

// A set file whose name is longer than SetName holds (a set opened by its
// path): `stem` is its name without ".set", and SetName is already the
// first characters of it. The file stays the set's for as long as SetName
// keeps that value; a name typed in the field is a set file of its own, as
// always. Cleared by TileSetInit.
void KeepLongFile(const std::string& stem);
// The set file's name without ".set": that stem while it holds, else SetName.
std::string SetStem();

inline Tile& Current() { return *TileSet[CurrentTile]; }
inline std::uint8_t& Pixel(Tile& t, int c, int r) { return t[r * TileSide + c]; }

// The names, the colour and the current tile as the program starts with them.
void TileSetInit();
void AllocateTileSet();
void ReleaseTileSet();
void LoadSet(bool& found);
void SaveSet(bool& saved);
void FillTile(std::uint8_t colour);

// The tiles as the set file holds them since the last load or save (the
// blank set before either): exactly the file's bytes. Tiles, or the part of
// a tile, that a short file does not cover count as changed. `covered` is
// the number of bytes of the set that the file holds.
void NoteStored(std::size_t covered = SetFileBytes);
// Whether the tiles in memory, or the 8000 bytes of a whole set laid out as
// the file is, differ from the stored set. Memory only: safe in a signal
// handler.
bool DiffersFromStored();
bool DiffersFromStored(const std::uint8_t* set);

// Around a change of the tiles that a signal must never see half done (a
// command, an undo, a load): the tiles as they were are kept meanwhile, and
// WholeTiles gives those. Pairs nest; only the outermost keeps a copy.
void BeginChange();
void EndChange();
// The 20 tiles as a whole set, into 8000 bytes: those in memory, or those
// of before the change under way. False when the tiles are not there.
// Memory only: safe in a signal handler.
bool WholeTiles(std::uint8_t* into);
// Whether WholeTiles would give exactly these 8000 bytes (false when the
// tiles are not there): a look that finds nothing changed copies nothing.
bool WholeTilesAre(const std::uint8_t* set);

}  // namespace tileset
