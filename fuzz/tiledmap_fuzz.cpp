// The Tiled map reader on any bytes, as a .tmx, .tmj or .csv (the first byte
// chooses; an upper-case one names the tileset "set"), beside a .tsx and a
// .tsj that the map may use: a refusal is one line of reason and an empty
// map; a map that is taken is within the limits, and its copies, the same
// cells and every tile flipped, read back as those cells.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/scratch.h"
#include "tiledmap/map.h"

namespace {

constexpr const char* kTsx =
    "<tileset name=\"set\" tilewidth=\"20\" tileheight=\"20\" tilecount=\"20\" columns=\"5\">"
    "<image source=\"set.png\" width=\"100\" height=\"80\"/></tileset>\n";
constexpr const char* kTsj = "{\"name\":\"other\", \"image\":\"other.png\", \"tilecount\":8, \"type\":\"tileset\"}";

[[noreturn]] void Fail(const char* what, const std::string& why) {
  std::fprintf(stderr, "%s refused: %s\n", what, why.c_str());
  abort();
}

void Sound(const tiledmap::Map& map) {
  if (map.selected >= map.tilesets.size()) abort();
  uint64_t cells = 0;
  for (const tiledmap::Layer& layer : map.layers) {
    if (layer.gids.size() != uint64_t{layer.bounds.width} * layer.bounds.height) abort();
    if (layer.bounds.width > tiledmap::kMaxSide || layer.bounds.height > tiledmap::kMaxSide) abort();
    if (layer.bounds.x < map.bounds.x || layer.bounds.y < map.bounds.y ||
        int64_t{layer.bounds.x} + layer.bounds.width > int64_t{map.bounds.x} + map.bounds.width ||
        int64_t{layer.bounds.y} + layer.bounds.height > int64_t{map.bounds.y} + map.bounds.height)
      abort();
    cells += layer.gids.size();
  }
  if (cells > tiledmap::kMaxCells) abort();
  if (map.width < 1 || map.width > tiledmap::kMaxSide || map.height < 1 || map.height > tiledmap::kMaxSide) abort();
}

// The copy read back has the cells that the mapping gave.
void ComesBack(const std::string& path, const std::string& copy, const std::string& name, const tiledmap::Map& map,
               const tiledmap::GidMapping& mapping) {
  std::string bytes, why;
  if (!tiledmap::Rewrite(path, copy, mapping, bytes, why)) Fail("the copy", why);
  fuzzing::WriteWhole(copy.c_str(), reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  tiledmap::Map back;
  if (!tiledmap::Load(copy, name, back, why)) Fail("the copy read back", why);
  if (back.layers.size() != map.layers.size()) abort();
  for (size_t l = 0; l < map.layers.size(); ++l) {
    const tiledmap::Layer& a = map.layers[l];
    const tiledmap::Layer& b = back.layers[l];
    // A .csv's one layer is named by its file.
    if ((map.format != tiledmap::Format::Csv && a.name != b.name) || a.bounds.x != b.bounds.x ||
        a.bounds.y != b.bounds.y || a.gids.size() != b.gids.size())
      abort();
    for (size_t k = 0; k < a.gids.size(); ++k)
      if (mapping(a.gids[k]) != b.gids[k]) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::EnterScratchDirectory("tiledmap-fuzz");
  if (size == 0) return 0;
  static constexpr const char* kExtensions[] = {"tmx", "tmj", "csv"};
  const std::string ext = data[0] == 'x' || data[0] == 'X' ? "tmx"
                          : data[0] == 'j' || data[0] == 'J' ? "tmj"
                          : data[0] == 'c' || data[0] == 'C' ? "csv"
                                                             : kExtensions[data[0] % 3];
  const std::string name = data[0] >= 'A' && data[0] <= 'Z' ? "set" : "";
  fuzzing::WriteWhole("set.tsx", reinterpret_cast<const std::uint8_t*>(kTsx), std::string(kTsx).size());
  fuzzing::WriteWhole("other.tsj", reinterpret_cast<const std::uint8_t*>(kTsj), std::string(kTsj).size());
  const std::string path = "map." + ext;
  fuzzing::WriteWhole(path.c_str(), data + 1, size - 1);

  tiledmap::Map map;
  std::string why;
  if (!tiledmap::Load(path, name, map, why)) {
    if (why.empty() || why.find('\n') != std::string::npos) abort();
    if (!map.layers.empty() || !map.tilesets.empty()) abort();
    return 0;
  }
  Sound(map);
  const std::string copy = "copy." + ext;
  ComesBack(path, copy, name, map, [](uint32_t g) { return g; });
  // Flips change no tileset: every tile flipped is a map as sound.
  ComesBack(path, copy, name, map, [](uint32_t g) { return tiledmap::GidOf(g) ? g ^ tiledmap::kFlipHorizontal : g; });
  return 0;
}
