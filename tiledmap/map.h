// Tiled maps read as plain data: .tmx (XML), .tmj (JSON) and the .csv that
// `tiled --export-map csv` writes, and a map's copy with its gids mapped.
//
// A map is another user's file: each refusal is one reason (no newline,
// the map's own strings shown with control characters escaped), nothing is
// kept of a map that fails, and memory and time stay bounded by the limits
// below whatever the file says.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tiledmap {

// A gid's top bits are Tiled's flips; the hexagonal turn means nothing on an
// orthogonal map and is masked with them.
inline constexpr uint32_t kFlipHorizontal = 0x80000000u;
inline constexpr uint32_t kFlipVertical = 0x40000000u;
inline constexpr uint32_t kFlipDiagonal = 0x20000000u;
inline constexpr uint32_t kHexTurn = 0x10000000u;
inline constexpr uint32_t kFlagBits = kFlipHorizontal | kFlipVertical | kFlipDiagonal | kHexTurn;
inline constexpr uint32_t kGidBits = ~kFlagBits;

constexpr uint32_t GidOf(uint32_t raw) { return raw & kGidBits; }
constexpr uint32_t FlipsOf(uint32_t raw) { return raw & kFlagBits; }

// A map's or layer's width or height, and every cell of a map together
// (all its layers): larger maps are refused, not read.
inline constexpr uint32_t kMaxSide = 65535;
inline constexpr uint64_t kMaxCells = uint64_t{1} << 24;
// The bytes of a .tmx, .tmj, .tsx or .tsj read whole (their parsers' nodes
// take many times as much), and of one line of a .csv.
inline constexpr uint64_t kMaxFileBytes = uint64_t{32} << 20;
inline constexpr uint64_t kMaxCsvLine = uint64_t{1} << 20;

enum class Format { Tmx, Tmj, Csv };

struct Tileset {
  uint32_t firstgid = 1;
  // 0 for a .csv's tileset: the export does not say how many tiles it has,
  // the caller checks the numbers against its own set.
  uint32_t tilecount = 0;
  std::string name;
  std::string source;     // the .tsx/.tsj as the map names it; empty when embedded
  std::string image;      // the sheet's source as the tileset names it; empty when none
  std::string imageStem;  // the sheet's file name without folder and extension
};

// Cells in the map's own coordinates: an infinite map's may be negative.
struct Rect {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};

struct Layer {
  std::string name;
  Rect bounds;  // the area its data covers: the map's, or its chunks' together
  // Row by row over bounds, each cell's raw gid with its flip bits; 0 is no
  // tile, and so is every cell of an infinite map that no chunk covers.
  std::vector<uint32_t> gids;

  // The raw gid at (x, y) in map coordinates; 0 outside bounds.
  uint32_t At(int64_t x, int64_t y) const {
    const int64_t cx = x - bounds.x, cy = y - bounds.y;
    if (cx < 0 || cy < 0 || cx >= bounds.width || cy >= bounds.height) return 0;
    return gids[static_cast<size_t>(cy) * bounds.width + static_cast<size_t>(cx)];
  }
};

struct Map {
  Format format = Format::Tmx;
  uint32_t width = 0;   // as the map says (an infinite map's are its editor's hint)
  uint32_t height = 0;
  bool infinite = false;
  std::vector<Tileset> tilesets;  // in document order
  size_t selected = 0;            // the tileset that is the set, in tilesets
  std::vector<Layer> layers;      // the tile layers in document order, groups walked
  Rect bounds;                    // all layers' bounds together

  const Tileset& tileset() const { return tilesets[selected]; }
};

// The tile of the selected tileset that a raw gid places, counted from 0;
// -1 for no tile and for a tile of another tileset.
inline int64_t TileOf(const Map& map, uint32_t raw) {
  const Tileset& t = map.tileset();
  const uint32_t gid = GidOf(raw);
  if (gid == 0 || gid < t.firstgid) return -1;
  const uint64_t tile = gid - t.firstgid;
  if (t.tilecount != 0 && tile >= t.tilecount) return -1;
  return static_cast<int64_t>(tile);
}

// Reads PATH by its extension (.tmx, .tmj or .json, .csv). The selected
// tileset is the only one, or the one that tilesetName names by its name,
// its .tsx/.tsj file (as the map gives it, or its file name with or without
// the extension) or its image's stem. A .csv becomes a map of one layer named by the file's stem, with one
// tileset (firstgid 1, tilecount 0, named by the file's stem): its numbers,
// the tile in its tileset counted from 0 with the flip bits kept and -1 for
// none, are turned into gids as above. On false, map is left empty and
// reason says why.
bool Load(const std::string& path, const std::string& tilesetName, Map& map, std::string& reason);

// The format a map's file name says, by its extension in any case: .tmx,
// .tmj or .json, .csv; false for any other name.
bool FormatOf(const std::string& path, Format& format);

// Given a raw gid (with flips, as Load gives them), the raw gid to write.
using GidMapping = std::function<uint32_t(uint32_t)>;

// The bytes of a copy of the map at IN, in its own format, in which every
// cell's raw gid (empty cells too) is what mapping gives for it. The rest of
// the map is kept: its other layers, objects, properties and attributes,
// each layer's encoding and compression, and its layout where the format
// allows. Paths that the map gives relative to its own folder (tilesets,
// images, templates) are made relative to outPath's folder. The caller saves
// the bytes; on false, reason says why and bytes is empty.
bool Rewrite(const std::string& in, const std::string& outPath, const GidMapping& mapping,
             std::string& bytes, std::string& reason);

}  // namespace tiledmap
