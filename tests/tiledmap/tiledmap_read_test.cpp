// Maps read in every format and encoding, against cells the test wrote.
#include "fixtures.h"
#include "tiledmap/map.h"

#include <gtest/gtest.h>

namespace {

using namespace fixtures;

// Every one of the eight arrangements of one tile, the hexagonal turn, the
// first and last tile and empty cells.
const std::vector<uint32_t> kCells = {0, 1, 2 | H, 2 | V, 2 | D, 2 | H | V, 2 | H | D, 2 | V | D,
                                      2 | H | V | D, 3 | Hex, 20, 2};

// Loads a map that is expected to be good. A gtest ASSERT cannot be used in a function that
// returns a value, so after a failure the map is still returned, and callers check the number of
// layers with ASSERT before they index them. The empty default for tileset suits maps with a
// single tileset.
tiledmap::Map Loaded(const std::string& path, const std::string& tileset = "") {
  tiledmap::Map map;
  std::string reason;
  EXPECT_TRUE(tiledmap::Load(path, tileset, map, reason)) << path << ": " << reason;
  return map;
}

// Writes the same 4x3 layer as .tmj or .tmx, so cells must hold 12 gids in row order. The name is
// fixed for each format, and a second call in the same folder replaces the first map.
std::string WriteMap(const Folder& folder, bool json, Encoding e, const std::vector<uint32_t>& cells) {
  return json ? folder.Write("m.tmj", Tmj(4, 3, TmjSheet(), TmjLayer("ground", 4, 3, e, cells)))
              : folder.Write("m.tmx", Tmx(4, 3, TmxSheet() + TmxLayer("ground", 4, 3, e, cells)));
}

// Goes through both formats with each encoding and expects the very same cells from all of them,
// flag bits included.
TEST(TiledmapRead, EveryEncodingGivesTheCellsWithTheirFlips) {
  for (const bool json : {false, true}) {
    for (const Encoding e : kEncodings) {
      // Encoding::Xml writes an element for each tile, a form that JSON maps do not have.
      if (json && e == Encoding::Xml) continue;
      SCOPED_TRACE(std::string(json ? "tmj " : "tmx ") + NameOf(e));
      Folder folder;
      const tiledmap::Map map = Loaded(WriteMap(folder, json, e, kCells));
      EXPECT_EQ(map.format, json ? tiledmap::Format::Tmj : tiledmap::Format::Tmx);
      EXPECT_EQ(map.width, 4u);
      EXPECT_EQ(map.height, 3u);
      EXPECT_FALSE(map.infinite);
      ASSERT_EQ(map.layers.size(), 1u);
      EXPECT_EQ(map.layers[0].name, "ground");
      // The whole vector is compared, so row order and flags count as well as the tile numbers.
      EXPECT_EQ(map.layers[0].gids, kCells);
      EXPECT_EQ(map.layers[0].At(1, 0), 1u);
      // Column 0 of row 2 is index 2 * 4 + 0 = 8 of kCells, the tile with all three flips.
      EXPECT_EQ(map.layers[0].At(0, 2), 2 | H | V | D);
      // Column 4 is just past the width of 4. It must read as empty and not run on into the next
      // row, where index 4 holds 2 | D.
      EXPECT_EQ(map.layers[0].At(4, 0), 0u);
      EXPECT_EQ(map.bounds.width, 4u);
      EXPECT_EQ(map.tileset().name, "set");
      EXPECT_EQ(map.tileset().tilecount, 20u);
      EXPECT_EQ(map.tileset().imageStem, "set");
      // TileOf takes off the flags and then the tileset's first gid: 2 - 1 = 1. In the same way 20
      // gives 19, the last tile, and an empty cell gives -1.
      EXPECT_EQ(tiledmap::TileOf(map, 2 | H | V | D), 1);
      EXPECT_EQ(tiledmap::TileOf(map, 3 | Hex), 2);
      EXPECT_EQ(tiledmap::TileOf(map, 20), 19);
      EXPECT_EQ(tiledmap::TileOf(map, 0), -1);
    }
  }
}

// Chunks may lie at negative places and leave gaps. The layer's bounds are the smallest rectangle
// around them, and cells are asked for by map coordinates, not by an index from 0.
TEST(TiledmapRead, InfiniteChunksLieWhereTheirPlaceSays) {
  // The first chunk covers columns -4 to -3 and rows -2 to -1, the second columns 2 to 3 of row 0.
  // Together they span columns -4 to 3 and rows -2 to 0, which makes the 8 by 3 expected below.
  const std::vector<Chunk> chunks = {{-4, -2, 2, 2, {1, 2, 3, 4 | H}}, {2, 0, 2, 1, {5 | V, 6}}};
  for (const bool json : {false, true}) {
    for (const Encoding e : {Encoding::Csv, Encoding::Xml, Encoding::Zlib, Encoding::Zstd}) {
      if (json && e == Encoding::Xml) continue;
      SCOPED_TRACE(std::string(json ? "tmj " : "tmx ") + NameOf(e));
      Folder folder;
      const std::string path =
          json ? folder.Write("i.tmj", Tmj(30, 20, TmjSheet(), TmjChunkLayer("far", e, chunks), R"(, "infinite":true)"))
               : folder.Write("i.tmx", Tmx(30, 20, TmxSheet() + TmxChunkLayer("far", e, chunks),
                                           R"(orientation="orthogonal" infinite="1")"));
      const tiledmap::Map map = Loaded(path);
      EXPECT_TRUE(map.infinite);
      ASSERT_EQ(map.layers.size(), 1u);
      const tiledmap::Layer& layer = map.layers[0];
      EXPECT_EQ(layer.bounds.x, -4);
      EXPECT_EQ(layer.bounds.y, -2);
      EXPECT_EQ(layer.bounds.width, 8u);
      EXPECT_EQ(layer.bounds.height, 3u);
      EXPECT_EQ(layer.At(-4, -2), 1u);
      // The last cell of the first chunk: column -3 and row -1 are its second column and second
      // row, so index 1 * 2 + 1 = 3.
      EXPECT_EQ(layer.At(-3, -1), 4 | H);
      EXPECT_EQ(layer.At(2, 0), 5 | V);
      EXPECT_EQ(layer.At(3, 0), 6u);
      EXPECT_EQ(layer.At(0, 0), 0u);  // between the chunks
      // The map's bounds come from its chunks; the 30 by 20 written in its header plays no part.
      EXPECT_EQ(map.bounds.x, -4);
      EXPECT_EQ(map.bounds.height, 3u);
    }
  }
}

// Tile layers come out as one flat list whatever group holds them, in the order the file names
// them. Object and image layers sit in between to show that they are passed over without ending
// the walk or adding an entry.
TEST(TiledmapRead, GroupsAreWalkedInDocumentOrder) {
  Folder folder;
  const std::vector<uint32_t> one = {1};
  const std::string tmx = Tmx(1, 1, TmxSheet() + TmxLayer("a", 1, 1, Encoding::Csv, one) +
                                        " <group id=\"5\" name=\"g\">\n" + TmxLayer("b", 1, 1, Encoding::Csv, one) +
                                        "  <objectgroup id=\"6\" name=\"o\"><object id=\"1\" gid=\"3\" x=\"0\" y=\"20\"/></objectgroup>\n"
                                        "  <group id=\"7\" name=\"h\">\n" + TmxLayer("c", 1, 1, Encoding::Csv, one) +
                                        "  </group>\n </group>\n <imagelayer id=\"8\" name=\"i\"/>\n" +
                                        TmxLayer("d", 1, 1, Encoding::Csv, one));
  // A pattern whose name is "%", which named replaces. It relies on no other "%" standing earlier
  // in the layer's text.
  const std::string layer = TmjLayer("%", 1, 1, Encoding::Csv, one);
  const auto named = [&](const char* name) {
    // Works on a copy, so the pattern still has its "%" for the next name.
    std::string l = layer;
    return l.replace(l.find('%'), 1, name);
  };
  // The same tree as the .tmx above: a, then group g with b, an object layer and group h around c,
  // then an image layer and d.
  const std::string tmj = Tmj(1, 1, TmjSheet(),
                              named("a") + R"(, {"type":"group", "name":"g", "layers":[)" + named("b") +
                                  R"(, {"type":"objectgroup", "name":"o", "objects":[]}, {"type":"group", "name":"h", "layers":[)" +
                                  named("c") + R"(]}]}, {"type":"imagelayer", "name":"i", "image":""}, )" + named("d"));
  for (const std::string& path : {folder.Write("g.tmx", tmx), folder.Write("g.tmj", tmj)}) {
    const tiledmap::Map map = Loaded(path);
    std::vector<std::string> names;
    for (const tiledmap::Layer& l : map.layers) names.push_back(l.name);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c", "d"})) << path;
  }
}

// A .csv counts tiles from 0, so the gid is the number's tile plus 1 with the same flag bits. Read
// as 32 bits, -2147483647 is 0x80000001: the horizontal flip and tile 1, hence 2 | H. The number
// -1 has every bit set and yet means an empty cell, so it cannot be taken apart like the rest.
TEST(TiledmapRead, CsvNumbersAreTilesWithTheirFlips) {
  struct Case {
    const char* number;
    uint32_t gid;
  };
  const Case cases[] = {{"-1", 0},          {"0", 1},           {"19", 20},         {"-2147483647", 2 | H},
                        {"-2147483648", 1 | H}, {"1073741824", 1 | V}, {"536870913", 2 | D}, {"-1073741824", 1 | H | V},
                        {"268435457", 2 | Hex}};
  for (const Case& c : cases) {
    Folder folder;
    // The second number makes the line a map of two cells and shows that a flagged tile does not
    // disturb its neighbour. The layer has no name in a .csv and takes the file's, without the
    // extension.
    const tiledmap::Map map = Loaded(folder.Write("level.csv", std::string(c.number) + ",-1\n"));
    ASSERT_EQ(map.layers.size(), 1u);
    EXPECT_EQ(map.layers[0].gids, (std::vector<uint32_t>{c.gid, 0})) << c.number;
    EXPECT_EQ(map.layers[0].name, "level");
    EXPECT_EQ(map.format, tiledmap::Format::Csv);
  }
}

// What Tiled itself exports: one file a layer, read back as the map's cells.
TEST(TiledmapRead, CsvAsTiledExportsItIsTheLayer) {
  // The image and the tileset must be in the folder before Tiled runs, because the map refers to
  // them by relative path.
  Folder folder;
  folder.Write("set.png", Sheet());
  folder.Write("set.tsx", TilesetFile());
  // One tile in a place where kCells has another, so the two exported files cannot be taken for
  // each other.
  const std::vector<uint32_t> top = {0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0};
  folder.Write("m.tmx", Tmx(4, 3, R"( <tileset firstgid="1" source="set.tsx"/>
)" + TmxLayer("ground", 4, 3, Encoding::Csv, kCells) + TmxLayer("top", 4, 3, Encoding::Zlib, top)));
  // Asked for out.csv, Tiled writes one file for each layer and puts the layer's name into the
  // file's. ASSERT, because without those files the loop below has nothing to read.
  ASSERT_EQ(RunTiled(folder, "tiled --export-map csv m.tmx out.csv"), 0);
  for (const auto& [file, cells] : {std::pair{"out_ground.csv", kCells}, std::pair{"out_top.csv", top}}) {
    const tiledmap::Map map = Loaded(folder / file);
    ASSERT_EQ(map.layers.size(), 1u);
    EXPECT_EQ(map.width, 4u);
    EXPECT_EQ(map.height, 3u);
    std::vector<uint32_t> expected = cells;
    for (uint32_t& g : expected) g &= ~Hex;  // the export keeps no hexagonal turn
    // The turn is cleared on this side as well, so that bit cannot decide the comparison either
    // way.
    std::vector<uint32_t> got = map.layers[0].gids;
    for (uint32_t& g : got) g &= ~Hex;
    EXPECT_EQ(got, expected) << file << ":\n" << ReadFile(folder / file);
  }
}

TEST(TiledmapRead, ByteOrderMarkAndCrlfAreRead) {
  const auto crlf = [](std::string text) {
    // The mark goes in once, at the very front, and each line end becomes two bytes. That also
    // reaches line ends inside the layer data, where a stray carriage return could spoil a number
    // or a Base64 run.
    std::string out = "\xEF\xBB\xBF";
    for (const char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
  };
  // All four files stand for these cells. In the .csv each number is one less: 0 is gid 1,
  // -2147483647 is 2 | H and -1 is the empty cell.
  const std::vector<uint32_t> cells = {1, 2 | H, 0, 4, 5, 6};
  Folder folder;
  const std::string paths[] = {
      folder.Write("a.tmx", crlf(Tmx(3, 2, TmxSheet() + TmxLayer("l", 3, 2, Encoding::Csv, cells)))),
      folder.Write("b.tmx", crlf(Tmx(3, 2, TmxSheet() + TmxLayer("l", 3, 2, Encoding::Zlib, cells)))),
      folder.Write("c.tmj", crlf(Tmj(3, 2, TmjSheet(), TmjLayer("l", 3, 2, Encoding::Csv, cells)))),
      folder.Write("d.csv", crlf("0,-2147483647,-1\n3,4,5\n")),
  };
  for (const std::string& path : paths) {
    const tiledmap::Map map = Loaded(path);
    ASSERT_EQ(map.layers.size(), 1u) << path;
    EXPECT_EQ(map.layers[0].gids, cells) << path;
  }
}

// Three tilesets of 20 tiles begin at gids 1, 21 and 41. One can be picked by its name, its
// source, its file name with or without the extension, or its image's stem; with several present
// and none named, the map is refused.
TEST(TiledmapRead, TheTilesetNamedIsTheSet) {
  Folder folder;
  // Name, file and image are all called differently here, so each of the rows for this tileset
  // proves one way of matching.
  folder.Write("forest.tsx", R"(<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.8" name="trees" tilewidth="20" tileheight="20" tilecount="20" columns="5">
 <image source="forest-sheet.png" width="100" height="80"/>
</tileset>
)");
  // Name, file and image share one stem. Matching in several ways is still a match with one
  // tileset and must not count as a doubt between two.
  folder.Write("sub/dungeon.tsj", R"({"name":"dungeon", "image":"dungeon.png", "tilecount":20, "type":"tileset"})");
  const std::string body = R"( <tileset firstgid="1" source="forest.tsx"/>
)" + TmxSheet(21) + R"( <tileset firstgid="41" source="sub/dungeon.tsj"/>
)" + TmxLayer("l", 3, 1, Encoding::Csv, {5, 22 | H, 60});
  const std::string path = folder.Write("m.tmx", Tmx(3, 1, body));
  struct Case {
    const char* name;
    int selected;  // -1: refused
    const char* reason;
  };
  const Case cases[] = {{"", -1, "3 tilesets, none named to be the set"},
                        {"set", 1, ""},
                        {"trees", 0, ""},
                        {"forest.tsx", 0, ""},
                        {"forest", 0, ""},
                        {"forest-sheet", 0, ""},
                        {"dungeon.tsj", 2, ""},
                        {"sub/dungeon.tsj", 2, ""},
                        {"dungeon", 2, ""},
                        {"cave", -1, "no tileset named \"cave\""}};
  for (const Case& c : cases) {
    tiledmap::Map map;
    std::string reason;
    // Calls Load directly, since Loaded would report the refusals that some rows expect as
    // failures.
    const bool ok = tiledmap::Load(path, c.name, map, reason);
    EXPECT_EQ(ok, c.selected >= 0) << c.name << ": " << reason;
    if (!ok) {
      // The whole reason is compared here, not a part of it.
      EXPECT_EQ(reason, c.reason);
      EXPECT_TRUE(map.layers.empty());
      continue;
    }
    EXPECT_EQ(map.selected, static_cast<size_t>(c.selected)) << c.name;
  }
  // With "set" chosen, its first gid 21 is what tiles are counted from, so 22 | H is tile 1. The
  // gids 5 and 60 are valid in the map but belong to other tilesets, and so give -1 like an empty
  // cell.
  const tiledmap::Map map = Loaded(path, "set");
  EXPECT_EQ(map.tileset().firstgid, 21u);
  EXPECT_EQ(tiledmap::TileOf(map, 5), -1);  // of another tileset
  EXPECT_EQ(tiledmap::TileOf(map, 22 | H), 1);
  EXPECT_EQ(tiledmap::TileOf(map, 60), -1);
  // Tilesets that were not chosen are read too, and source keeps the path as the map spells it,
  // folder included.
  EXPECT_EQ(map.tilesets[2].imageStem, "dungeon");
  EXPECT_EQ(map.tilesets[2].source, "sub/dungeon.tsj");
}

}  // namespace
