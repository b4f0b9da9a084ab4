// A map read by the Tiled map reader and nothing more, for the benchmark
// (bench/tiledmap_bench.sh): prints the cells it read.
//
//   tiledmap_read MAP [TILESET]
#include <cstdio>

#include "tiledmap/map.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: tiledmap_read MAP [TILESET]\n");
    return 2;
  }
  tiledmap::Map map;
  std::string reason;
  if (!tiledmap::Load(argv[1], argc > 2 ? argv[2] : "", map, reason)) {
    std::fprintf(stderr, "tiledmap_read: %s: %s\n", argv[1], reason.c_str());
    return 1;
  }
  size_t cells = 0;
  for (const tiledmap::Layer& layer : map.layers) cells += layer.gids.size();
  std::printf("%zu\n", cells);
  return 0;
}
