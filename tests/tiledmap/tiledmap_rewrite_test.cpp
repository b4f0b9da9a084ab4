// A map's copy with its cells mapped: everything else kept, each layer in
// its own encoding, paths following the copy, and Tiled drawing the copy as
// the map it stands for.
#include "fixtures.h"
#include "tiledmap/map.h"

#include <gtest/gtest.h>

namespace {

using namespace fixtures;

// Twelve cells for a 4x3 layer, mixing tile 2 in several arrangements with tiles that Twin leaves
// alone, flipped ones among them, and an empty cell. A copy that maps too much is caught as well
// as one that maps too little.
const std::vector<uint32_t> kCells = {1, 2, 2 | H, 2 | V | D, 0, 3, 2 | H | V, 4 | D, 2 | D, 20, 1 | H, 2};

// Tile 2 is drawn as tile 1 mirrored: every arrangement of it becomes tile
// 1 with one horizontal flip more.
uint32_t Twin(uint32_t g) { return (g & ~(H | V | D | Hex)) == 2 ? 1 | ((g & (H | V | D)) ^ H) : g; }

// Takes its cells by value, so kCells itself stays as it is. This gives the expected cells: 2
// becomes 1 | H, 2 | H becomes plain 1, and 2 | V | D becomes 1 | H | V | D.
std::vector<uint32_t> Mapped(std::vector<uint32_t> cells) {
  for (uint32_t& g : cells) g = Twin(g);
  return cells;
}

// Returns the copy's bytes and writes no file itself; a test that wants to load or draw the copy
// writes them. The out path still matters, because it tells Rewrite where the copy will stand and
// so how relative paths must be spelt.
std::string Copy(const std::string& in, const std::string& out, const tiledmap::GidMapping& mapping) {
  std::string bytes, reason;
  EXPECT_TRUE(tiledmap::Rewrite(in, out, mapping, bytes, reason)) << in << ": " << reason;
  return bytes;
}

// Holds what a copy could easily harm: escaped characters, a comment, and an object whose gid is
// 2, the very tile that Twin changes. Were objects taken for cells, that gid would come out
// different.
const char* kObjects = R"( <objectgroup id="3" name="things" opacity="0.5">
  <properties>
   <property name="note" value="a &amp; b &lt;c"/>
  </properties>
  <object id="1" name="door" gid="2" x="20" y="40" width="20" height="20"/>
 </objectgroup>
 <!-- kept -->
)";

// With a mapping that changes nothing the copy must match byte for byte. The layers use the
// encodings without compression, since compressing the same cells again need not give the same
// bytes.
TEST(TiledmapRewrite, TheSameCellsGiveTheSameFile) {
  Folder folder;
  const auto same = [](uint32_t g) { return g; };
  const std::string tmx = Tmx(4, 3, TmxSheet() + TmxLayer("a", 4, 3, Encoding::Csv, kCells) + kObjects +
                                        TmxLayer("b", 4, 3, Encoding::Xml, kCells) +
                                        TmxLayer("c", 4, 3, Encoding::Base64, kCells));
  // The string is split after the mark because a hex escape takes in every hex digit that follows:
  // the "0" would otherwise become part of \xBF.
  const std::string csv = "\xEF\xBB\xBF" "0,-2147483647,-1\r\n3,4,5\r\n";
  EXPECT_EQ(Copy(folder.Write("m.tmx", tmx), folder / "copy.tmx", same), tmx);
  EXPECT_EQ(Copy(folder.Write("m.csv", csv), folder / "copy.csv", same), csv);
}

// A .csv's numbers are tiles counted from 0 with their flips: the copy's
// are the mapped gids in that form, every other byte where it was.
TEST(TiledmapRewrite, CsvNumbersAreMappedInPlace) {
  Folder folder;
  // Number 1 is gid 2, which Twin makes 1 | H, written as -2147483648. Number -2147483647 is 2 | H
  // and loses its flip to become 0. Number 536870913 is 2 | D, becomes 1 | H | D and is written as
  // -1610612736. The others stay, -1 included.
  const std::string in = folder.Write("m.csv", "\xEF\xBB\xBF" "0,1,-1\r\n-2147483647,19,536870913\r\n");
  EXPECT_EQ(Copy(in, folder / "copy.csv", Twin),
            "\xEF\xBB\xBF" "0,-2147483648,-1\r\n0,19,-1610612736\r\n");
}

// Writes a map in each format, finite and infinite, and in each encoding, copies it through Twin
// and reads the copy back. It then looks into the copy's text for what had to stay: encoding,
// objects and properties.
TEST(TiledmapRewrite, EveryCellIsMappedInItsOwnEncoding) {
  // Both chunks hold the same cells, one left of the origin and one above it, so a chunk that is
  // moved or skipped shows at its own place.
  const std::vector<Chunk> chunks = {{-16, 0, 4, 3, kCells}, {0, -16, 4, 3, kCells}};
  for (const bool json : {false, true}) {
    for (const bool infinite : {false, true}) {
      for (const Encoding e : kEncodings) {
        if (json && e == Encoding::Xml) continue;
        SCOPED_TRACE(std::string(json ? "tmj " : "tmx ") + (infinite ? "infinite " : "") + NameOf(e));
        Folder folder;
        std::string map;
        if (json)
          map = Tmj(4, 3, TmjSheet(),
                    (infinite ? TmjChunkLayer("l", e, chunks) : TmjLayer("l", 4, 3, e, kCells)) +
                        R"(, {"type":"objectgroup", "name":"things", "objects":[{"id":1, "gid":2, "x":0.25, "y":20}]})",
                    infinite ? R"(, "infinite":true)" : "");
        else
          map = Tmx(4, 3, TmxSheet() + (infinite ? TmxChunkLayer("l", e, chunks) : TmxLayer("l", 4, 3, e, kCells)) + kObjects,
                    infinite ? R"(orientation="orthogonal" infinite="1")" : "");
        // The name given to Rewrite lies in the same folder as the file written, so no relative
        // path has to change.
        const std::string copy = folder.Write(json ? "copy.tmj" : "copy.tmx",
                                              Copy(folder.Write(json ? "m.tmj" : "m.tmx", map), folder / "copy", Twin));
        tiledmap::Map back;
        std::string reason;
        ASSERT_TRUE(tiledmap::Load(copy, "", back, reason)) << reason << "\n" << ReadFile(copy);
        ASSERT_EQ(back.layers.size(), 1u);
        if (infinite) {
          EXPECT_EQ(back.layers[0].At(-16, 0), 1u);
          EXPECT_EQ(back.layers[0].At(-15, 0), 1 | H);
          EXPECT_EQ(back.layers[0].At(1, -16), 1 | H);
          // Column 3 of row -14 is the last cell of the chunk at (0,-16): index 2 * 4 + 3 = 11, a
          // 2 that became 1 | H.
          EXPECT_EQ(back.layers[0].At(3, -14), 1 | H);
        } else {
          EXPECT_EQ(back.layers[0].gids, Mapped(kCells));
        }
        const std::string text = ReadFile(copy);
        // The encoding and compression as they were (JSON's spaces aside).
        std::string kept = json ? TmjLayerMembers(e) : TmxDataAttributes(e), packed = text;
        // The layout of JSON may change in the copy, so spaces and line ends are taken out before
        // the texts are compared.
        if (json) std::erase(kept, ' '), std::erase(packed, ' '), std::erase(packed, '\n');
        // An encoding can have no attributes to look for, and substr would throw on the npos that
        // an empty string gives. The commas skipped at the front only join the members to the one
        // before.
        if (!kept.empty()) {
          EXPECT_NE(packed.find(kept.substr(kept.find_first_not_of(','))), std::string::npos) << text;
        }
        // Objects are not cells: their gids stay.
        EXPECT_NE(text.find(json ? R"("gid": 2)" : R"(gid="2" x="20")"), std::string::npos) << text;
        // The source has "x":0.25 without a space, so the JSON copy is written out afresh, and the
        // fraction must survive that. In XML the escapes must still be escapes.
        EXPECT_NE(text.find(json ? R"("x": 0.25)" : R"(value="a &amp; b &lt;c")"), std::string::npos) << text;
      }
    }
  }
}

// When the copy stands in another folder, each relative path in it must be respelt to reach the
// same file: tileset sources, images and properties of type file. Plain strings and URLs stay as
// they are.
TEST(TiledmapRewrite, PathsFollowTheCopy) {
  Folder folder;
  folder.Write("tiles/set.tsx", R"(<tileset name="set" tilewidth="20" tileheight="20" tilecount="20" columns="5">
 <image source="set.png" width="100" height="80"/>
</tileset>
)");
  const std::string tmx = Tmx(4, 3, R"( <tileset firstgid="1" source="tiles/set.tsx"/>
 <imagelayer id="2" name="sky"><image source="sky.png" width="1" height="1"/></imagelayer>
 <properties><property name="music" type="file" value="sound/theme.ogg"/><property name="web" type="file" value="https://example.org/a.png"/></properties>
)" + TmxLayer("l", 4, 3, Encoding::Csv, kCells));
  const std::string tmj = Tmj(4, 3, R"({"firstgid":1, "source":"tiles/set.tsx"})",
                              R"({"type":"imagelayer", "name":"sky", "image":"sky.png"}, )" + TmjLayer("l", 4, 3, Encoding::Csv, kCells),
                              R"(, "properties":[{"name":"music", "type":"file", "value":"sound/theme.ogg"}, {"name":"n", "type":"string", "value":"x.png"}])");
  for (const auto& [name, map] : {std::pair{"m.tmx", tmx}, std::pair{"m.tmj", tmj}}) {
    SCOPED_TRACE(name);
    const std::string in = folder.Write(name, map);
    // substr(1) drops the "m" and leaves the extension, so m.tmx goes to deeper/copy.tmx. One
    // folder down means that each path gains "../".
    const std::string out = folder / ("deeper/copy" + std::string(name).substr(1));
    const std::string text = Copy(in, out, Twin);
    // Has to be written before the Load below, which opens the copy at its new place and can
    // succeed only if the new path leads to the tileset.
    folder.Write("deeper/copy" + std::string(name).substr(1), text);
    for (const char* moved : {"../tiles/set.tsx", "../sky.png", "../sound/theme.ogg"})
      EXPECT_NE(text.find(moved), std::string::npos) << moved << " in\n" << text;
    // Only the .tmj holds the plain string and only the .tmx the URL, so each of these two checks
    // has its effect in one of the two rounds.
    EXPECT_EQ(text.find("../x.png"), std::string::npos) << "a string is not a path";
    EXPECT_EQ(text.find("../https"), std::string::npos) << "a URL is not a path";
    tiledmap::Map back;
    std::string reason;
    EXPECT_TRUE(tiledmap::Load(out, "", back, reason)) << reason;
    // A copy beside the map keeps the paths as they were.
    EXPECT_NE(Copy(in, folder / "beside.tmx", Twin).find("\"tiles/set.tsx\""), std::string::npos);
  }
}

// Tiled reads each copy and draws it pixel for pixel as a map written with
// the mapped cells to begin with, and unlike the map it was copied from.
TEST(TiledmapRewrite, TiledDrawsTheCopyAsTheMapItStandsFor) {
  Folder folder;
  folder.Write("set.png", Sheet());
  folder.Write("set.tsx", TilesetFile());
  const std::string tileset = " <tileset firstgid=\"1\" source=\"set.tsx\"/>\n";
  const std::string jsonTileset = R"({"firstgid":1, "source":"set.tsx"})";
  // Returns the bytes of the PNG that Tiled's rasterizer writes. The same picture names are used
  // again in each round, so the exit status is what tells a new picture from one left by the round
  // before.
  const auto drawn = [&](const std::string& map, const std::string& png) {
    EXPECT_EQ(RunTiled(folder, "tmxrasterizer --no-smoothing " + map + " " + png), 0) << map;
    return ReadFile(folder / png);
  };
  folder.Write("expected.tmx", Tmx(4, 3, tileset + TmxLayer("l", 4, 3, Encoding::Csv, Mapped(kCells))));
  const std::string expected = drawn("expected.tmx", "expected.png");
  // Stops here if nothing was drawn, since an empty result would equal another empty one and the
  // comparisons below would prove nothing.
  ASSERT_FALSE(expected.empty());
  for (const bool json : {false, true}) {
    for (const Encoding e : kEncodings) {
      if (json && e == Encoding::Xml) continue;
      SCOPED_TRACE(std::string(json ? "tmj " : "tmx ") + NameOf(e));
      const std::string ext = json ? ".tmj" : ".tmx";
      const std::string in = folder.Write("m" + ext, json ? Tmj(4, 3, jsonTileset, TmjLayer("l", 4, 3, e, kCells))
                                                         : Tmx(4, 3, tileset + TmxLayer("l", 4, 3, e, kCells)));
      // The copy is given the name and folder it is really written to, so its path to set.tsx
      // still holds when Tiled opens it.
      folder.Write("copy" + ext, Copy(in, folder / ("copy" + ext), Twin));
      EXPECT_EQ(drawn("copy" + ext, "copy.png"), expected);
      // Shows that the mapping changes what is drawn; without it, a picture that ignored the cells
      // would pass the check above.
      EXPECT_NE(drawn("m" + ext, "m.png"), expected);
    }
  }
}

}  // namespace
