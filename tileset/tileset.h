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

inline Tile& Current() { return *TileSet[CurrentTile]; }
inline std::uint8_t& Pixel(Tile& t, int c, int r) { return t[r * TileSide + c]; }

// The names, the colour and the current tile as the program starts with them.
void TileSetInit();
void AllocateTileSet();
void ReleaseTileSet();
void LoadSet(bool& found);
void SaveSet(bool& saved);
void FillTile(std::uint8_t colour);

// The tiles as last loaded or saved (the blank set before either): whether
// the tiles in memory hold unstored edits. DiffersFromStored reads memory
// only and may be called from a signal handler.
void NoteStored();
bool DiffersFromStored();

}  // namespace tileset
