// What the map readers share: reading files safely, the cells of a layer's
// data in each encoding, and the checks every format makes alike.
#pragma once

#include "tiledmap/map.h"

#include <string>
#include <string_view>
#include <vector>

namespace tiledmap::detail {

// A string of the map's shown in a reason: quoted, its control characters
// shown as every program shows them.
std::string Shown(std::string_view text);

// The whole of a regular file of at most kMaxFileBytes, with a UTF-8 BOM
// taken off; devices, FIFOs and files with a NUL byte are refused.
bool ReadWhole(const std::string& path, std::string& bytes, std::string& reason);

// A map file's folder, and a path the map gives resolved against it.
std::string FolderOf(const std::string& path);
std::string Resolved(const std::string& folder, const std::string& path);
// A relative path of the map's given again relative to another folder;
// absolute paths, URLs and resources are kept.
std::string Rebased(const std::string& path, const std::string& fromFolder,
                    const std::string& toFolder);
// The file name without its folder and extension.
std::string StemOf(std::string_view path);
// The file name without its folder.
std::string FileNameOf(std::string_view path);

// A side of a map, layer or chunk as a string gives it: 1..kMaxSide.
bool ParseSide(std::string_view text, const char* what, uint32_t& side, std::string& reason);
// A whole number of the map's (positions, firstgids), in int32.
bool ParseInt(std::string_view text, int32_t& value);

enum class Compression { None, Zlib, Gzip, Zstd };
bool CompressionNamed(std::string_view name, Compression& c, std::string& reason);

// The cells of a layer's data, exactly `cells` of them or a refusal.
bool CellsFromCsv(std::string_view text, size_t cells, uint32_t* out, std::string& reason);
bool CellsFromBase64(std::string_view text, Compression c, size_t cells, uint32_t* out,
                     std::string& reason);
// The same text with each number given anew, its separators kept.
std::string CsvWith(std::string_view text, const uint32_t* cells);
// The cells encoded as they were read, the text's leading and trailing
// white space kept around the new encoding.
std::string Base64With(std::string_view old, Compression c, const uint32_t* cells, size_t count);

// The reasons of a layer whose data holds more or fewer cells than its size.
std::string MoreCellsReason(size_t cells);
std::string CellCountReason(size_t got, size_t cells);

// The area of a layer's chunks together, checked against the limits.
bool ChunkBounds(const std::vector<Rect>& chunks, Rect& bounds, std::string& reason);
// A chunk's cells copied to where it lies in its layer.
void PlaceChunk(Layer& layer, const Rect& chunk, const uint32_t* cells);

// Cells of one layer more: refused when the map would pass kMaxCells.
bool CountCells(uint64_t& total, uint64_t more, std::string& reason);

// A tile layer as both formats read it. A format's Fields reads a node's
// numbers by name (its members, or its attributes): Has(node, name),
// Int(node, name, value) a whole number and Side(node, name, what, side,
// reason) a side; the formats' cell readers give the reason of a refusal.

// A finite map's layer: the map's size unless the layer gives its own,
// counted with the map's other layers, then its cells, cellsOf(count, out).
template <class Fields, class Node, class CellsOf>
bool ReadGrid(Node node, const Map& map, Layer& layer, uint64_t& total, std::string& reason,
              CellsOf cellsOf) {
  layer.bounds.width = map.width;
  layer.bounds.height = map.height;
  if ((Fields::Has(node, "width") && !Fields::Side(node, "width", "its width", layer.bounds.width, reason)) ||
      (Fields::Has(node, "height") && !Fields::Side(node, "height", "its height", layer.bounds.height, reason)) ||
      !CountCells(total, uint64_t{layer.bounds.width} * layer.bounds.height, reason))
    return false;
  layer.gids.resize(size_t{layer.bounds.width} * layer.bounds.height);
  return cellsOf(layer.gids.size(), layer.gids.data());
}

// An infinite map's layer from its chunks: every chunk's place and sides
// first, each chunk counted; then the grid over them, counted too, as it is
// what is kept; then each chunk's cells, cellsOf(chunk, count, out), read
// into scratch and placed in it.
template <class Fields, class Chunks, class CellsOf>
bool ReadChunkGrid(const Chunks& chunks, Layer& layer, uint64_t& total, std::vector<uint32_t>& scratch,
                   std::string& reason, CellsOf cellsOf) {
  std::vector<Rect> rects;
  for (const auto chunk : chunks) {
    Rect r;
    if (!Fields::Int(chunk, "x", r.x) || !Fields::Int(chunk, "y", r.y)) {
      reason = "a chunk without a place of whole numbers";
      return false;
    }
    if (!Fields::Side(chunk, "width", "a chunk's width", r.width, reason) ||
        !Fields::Side(chunk, "height", "a chunk's height", r.height, reason) ||
        !CountCells(total, uint64_t{r.width} * r.height, reason))
      return false;
    rects.push_back(r);
  }
  if (!ChunkBounds(rects, layer.bounds, reason) ||
      !CountCells(total, uint64_t{layer.bounds.width} * layer.bounds.height, reason))
    return false;
  layer.gids.assign(size_t{layer.bounds.width} * layer.bounds.height, 0);
  size_t k = 0;
  for (const auto chunk : chunks) {
    const Rect& r = rects[k++];
    scratch.resize(size_t{r.width} * r.height);
    if (!cellsOf(chunk, scratch.size(), scratch.data())) return false;
    PlaceChunk(layer, r, scratch.data());
  }
  return true;
}

// Checks shared by the formats once a map is read: the tilesets' order and
// every gid inside one; the map's bounds.
bool Finish(Map& map, std::string& reason);

// The map of a .tmx, .tmj or .csv, not yet with a tileset selected. With
// mapping given, out receives the rewritten file.
bool ReadTmx(const std::string& path, Map& map, std::string& reason,
             const GidMapping* mapping = nullptr, const std::string* outPath = nullptr,
             std::string* out = nullptr);
bool ReadTmj(const std::string& path, Map& map, std::string& reason,
             const GidMapping* mapping = nullptr, const std::string* outPath = nullptr,
             std::string* out = nullptr);
bool ReadCsv(const std::string& path, Map& map, std::string& reason);
bool RewriteCsv(const std::string& path, const GidMapping& mapping, std::string& out,
                std::string& reason);

// An external tileset (.tsx or .tsj/.json): its name, tilecount and image.
bool ReadTsx(const std::string& path, Tileset& tileset, std::string& reason);
bool ReadTsj(const std::string& path, Tileset& tileset, std::string& reason);
// Either of them, by the file's extension (.tsj and .json are JSON).
bool ReadTileset(const std::string& path, Tileset& tileset, std::string& reason);
// The file a map's tileset names by its source, resolved against the map's
// folder; its refusal names the source.
bool SourcedTileset(const std::string& folder, Tileset& tileset, std::string& reason);

// A map's orientation, refused but orthogonal.
bool Orthogonal(std::string_view orientation, std::string& reason);

// A .csv's numbers and gids: the tile in its tileset counted from 0 with the
// flips, -1 for none.
bool GidFromCsvNumber(int64_t number, uint32_t& gid);
int64_t CsvNumberFromGid(uint32_t gid);

}  // namespace tiledmap::detail
