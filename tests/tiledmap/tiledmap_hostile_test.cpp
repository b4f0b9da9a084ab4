// Maps made to hurt: each is refused with one reason, nothing of it kept,
// and neither read nor copy runs past the limits whatever the file claims.
#include "fixtures.h"
#include "tiledmap/map.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace {

using namespace fixtures;

// Fills a 3x2 layer exactly with gids that lie inside the sheet's 1 to 20, so a case built on it
// is refused for the fault it adds and not for its cells.
const std::vector<uint32_t> kSix = {1, 2, 3, 4, 5, 6};

// Wraps text that is already encoded in a 3x2 layer with the data attributes of e. Nothing checks
// that the text suits those attributes or holds six cells, which lets a case hand over streams
// that are too long, cut short or misspelt. Callers compress and Base64 the text themselves.
std::string Layered(Encoding e, const std::string& text) {
  return " <layer id=\"1\" name=\"l\" width=\"3\" height=\"2\">\n  <data" + TmxDataAttributes(e) + ">" + text +
         "</data>\n </layer>\n";
}

// Puts one sound layer inside depth groups, so depth is the one thing wrong with the map. A reader
// that calls itself for each group would go as deep as the file asks, which is why the limit of 64
// has to stop it on the way down.
std::string Nested(int depth) {
  std::string open, close;
  // The comma makes both appends one statement, so opening and closing tags stay equal in number;
  // depth 0 gives the bare layer.
  for (int i = 0; i < depth; ++i) open += "<group>", close += "</group>";
  return open + TmxLayer("deep", 3, 2, Encoding::Csv, kSix) + close;
}

// Makes a file of the given size without writing its contents: truncate extends the empty file,
// and the added range reads as zero bytes. The refusal expected is about size, so it has to come
// before those zeros are looked at as XML.
std::string Sparse(const Folder& folder, const char* name, off_t size) {
  const std::string path = folder.Write(name, "");
  EXPECT_EQ(truncate(path.c_str(), size), 0);
  return path;
}

// One row of the table. The row's files are made only when the test calls make, in a folder of
// that row's own, so rows can share names such as m.tmx.
struct Case {
  const char* what;
  std::function<std::string(const Folder&)> make;  // the map's path
  // Looked for anywhere inside the reason given, so a row may hold only the part that matters to
  // it. A reason cut too short here would also accept a refusal for something else.
  const char* reason;
};

// Each entity multiplies the one before by ten: a is 10 letters, b is 100 and c is 1000, all asked
// for by one property value. The expected reason names the DOCTYPE, so the map is turned away for
// declaring entities at all and not for how far they expand.
const std::string kLaughs = R"(<?xml version="1.0"?>
<!DOCTYPE map [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;"><!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">]>
<map orientation="orthogonal" width="3" height="2"><properties><property name="p" value="&c;"/></properties></map>
)";

// Most rows start from a map that would load and spoil one thing in it. When adding a row keep the
// rest valid, or an earlier check may answer with a different reason.
const Case kCases[] = {
    {"a billion laughs", [](const Folder& f) { return f.Write("m.tmx", kLaughs); }, "a DOCTYPE, which no Tiled file has"},
    {"an outside entity",
     [](const Folder& f) {
       // Built as a good map first, so that the DOCTYPE put in on the next line is all that is
       // wrong with it.
       std::string tmx = Tmx(3, 2, TmxSheet() + TmxLayer("l", 3, 2, Encoding::Csv, kSix));
       return f.Write("m.tmx", tmx.insert(tmx.find('\n') + 1, "<!DOCTYPE map SYSTEM \"file:///etc/passwd\">\n"));
     },
     "a DOCTYPE"},
    {"a tileset with a DOCTYPE",
     [](const Folder& f) {
       // The DOCTYPE stands in the tileset's own file while the map has none, so the rule must
       // hold for files the map refers to as well. The expected reason carries the tileset's
       // source, to tell which file was refused.
       f.Write("t.tsx", "<!DOCTYPE tileset [<!ENTITY e SYSTEM \"/etc/passwd\">]><tileset name=\"&e;\"/>");
       return f.Write("m.tmx", Tmx(3, 2, " <tileset firstgid=\"1\" source=\"t.tsx\"/>\n"));
     },
     "tileset \"t.tsx\": a DOCTYPE"},
    {"a gid past the tileset",
     [](const Folder& f) { return f.Write("m.tmx", Tmx(3, 2, TmxSheet() + TmxLayer("l", 3, 2, Encoding::Csv, {1, 21 | H, 0, 0, 0, 0}))); },
     "layer \"l\": gid 21 at (1,0) is past tileset \"set\" (gids 1 to 20)"},
    {"a gid past a sheet that does not say its tilecount",
     [](const Folder& f) {
       std::string sheet = TmxSheet();
       // 15 is the length of the text searched for, with its leading space. Should the fixture
       // spell it otherwise, find returns npos and erase throws, so the case cannot quietly run
       // with the count still there. The reason still says gids 1 to 20, so the limit has to be
       // worked out from the rest of the sheet.
       sheet.erase(sheet.find(" tilecount=\"20\""), 15);
       // Gid 20 is the last one allowed and 21 the first one past it. The second of the six cells
       // is column 1 of row 0, hence (1,0) in the reason.
       return f.Write("m.tmx", Tmx(3, 2, sheet + TmxLayer("l", 3, 2, Encoding::Csv, {20, 21, 0, 0, 0, 0})));
     },
     "gid 21 at (1,0) is past tileset \"set\" (gids 1 to 20)"},
    {"a gid before the first tileset",
     [](const Folder& f) { return f.Write("m.tmj", Tmj(3, 2, TmjSheet(5), TmjLayer("l", 3, 2, Encoding::Zstd, {0, 0, 0, 0, 0, 3}))); },
     "gid 3 at (2,1) is in no tileset (the first begins at 5)"},
    {"more cells than the layer",
     [](const Folder& f) { return f.Write("m.tmx", Tmx(3, 2, TmxSheet() + TmxLayer("l", 3, 2, Encoding::Csv, {1, 1, 1, 1, 1, 1, 1}))); },
     "layer \"l\": its data has more cells than its width x height, 6"},
    {"fewer tiles than the layer",
     [](const Folder& f) { return f.Write("m.tmx", Tmx(3, 2, TmxSheet() + TmxLayer("l", 3, 2, Encoding::Xml, {1, 1, 1, 1, 1}))); },
     "its data has 5 cells where its width x height is 6"},
    {"fewer base64 cells",
     [](const Folder& f) { return f.Write("m.tmj", Tmj(3, 2, TmjSheet(), TmjLayer("l", 3, 2, Encoding::Base64, {1, 1, 1, 1, 1}))); },
     "its data has 5 cells where its width x height is 6"},
    {"zlib inflating past the layer",
     [](const Folder& f) { return f.Write("m.tmx", Tmx(3, 2, TmxSheet() + Layered(Encoding::Zlib, Base64(Zlib(std::string(8 << 20, '\0')))))); },
     "its compressed data inflates past the layer's 6 cells"},
    {"gzip inflating past the layer",
     [](const Folder& f) { return f.Write("m.tmx", Tmx(3, 2, TmxSheet() + Layered(Encoding::Gzip, Base64(Gzip(std::string(28, '\0')))))); },
     "its compressed data inflates past the layer's 6 cells"},
    {"zstd inflating past the layer",
     [](const Folder& f) { return f.Write("m.tmx", Tmx(3, 2, TmxSheet() + Layered(Encoding::Zstd, Base64(Zstd(std::string(8 << 20, '\0')))))); },
     "its compressed data inflates past the layer's 6 cells"},
    {"zlib cut short",
     [](const Folder& f) {
       // A zlib stream ends in a four-byte checksum, so dropping three bytes leaves the compressed
       // cells whole and only the ending incomplete. All 24 bytes of cells can still come out, and
       // counting them would not notice the cut.
       const std::string z = Zlib(LittleEndian(kSix));
       return f.Write("m.tmx", Tmx(3, 2, TmxSheet() + Layered(Encoding::Zlib, Base64(z.substr(0, z.size() - 3)))));
     },
     "its zlib data is damaged or cut short"},
    {"a stray byte in base64",
     [](const Folder& f) { return f.Write("m.tmx", Tmx(3, 2, TmxSheet() + Layered(Encoding::Base64, "AQAAAAEAAAAB!AAAAEAAAABAAAAAQAAAA=="))); },
     "its base64 data has a stray byte \"!\" at offset 12"},
    {"base64 cut short",
     [](const Folder& f) { return f.Write("m.tmx", Tmx(3, 2, TmxSheet() + Layered(Encoding::Base64, "AQAAA"))); },
     "its base64 data is cut short"},
    {"a width of 0", [](const Folder& f) { return f.Write("m.tmx", Tmx(0, 2, TmxSheet())); }, "its width 0 is outside 1..65535"},
    {"a height past 65535", [](const Folder& f) { return f.Write("m.tmj", Tmj(3, 65536, TmjSheet(), "")); }, "its height 65536 is outside 1..65535"},
    {"a layer wider than 65535",
     [](const Folder& f) { return f.Write("m.tmx", Tmx(3, 2, " <layer name=\"l\" width=\"70000\" height=\"2\"><data encoding=\"csv\"/></layer>\n")); },
     "layer \"l\": its width 70000 is outside 1..65535"},
    {"more cells than any map",
     [](const Folder& f) { return f.Write("m.tmx", Tmx(65535, 65535, TmxSheet() + " <layer name=\"l\"><data encoding=\"base64\" compression=\"zlib\">" +
                                                         Base64(Zlib(std::string(4096, '\0'))) + "</data></layer>\n")); },
     "more than 16777216 cells in its layers"},
    {"chunks far apart",
     [](const Folder& f) {
       // Each place fits in a signed 32-bit number but their distance, 4000000000, does not. The
       // spread has to be measured in a wider type, or it could wrap to something that looks
       // small. The two chunks hold one cell each, so the cell count is no reason to refuse them.
       return f.Write("m.tmx", Tmx(3, 2, TmxSheet() + TmxChunkLayer("l", Encoding::Csv, {{-2000000000, 0, 1, 1, {1}}, {2000000000, 0, 1, 1, {1}}}),
                                   R"(orientation="orthogonal" infinite="1")"));
     },
     "layer \"l\": its chunks spread over more than 65535 cells"},
    {"groups nested without end", [](const Folder& f) { return f.Write("m.tmx", Tmx(3, 2, TmxSheet() + Nested(5000))); },
     "groups nested deeper than 64"},
    {"an isometric map",
     [](const Folder& f) { return f.Write("m.tmx", Tmx(3, 2, TmxSheet(), R"(orientation="isometric")")); },
     "its orientation is \"isometric\", where only orthogonal maps are read"},
    {"a hexagonal map",
     [](const Folder& f) { return f.Write("m.tmj", Tmj(3, 2, TmjSheet(), "", R"(, "orientation":"hexagonal")")); },
     "its orientation is \"hexagonal\""},
    {"a staggered map", [](const Folder& f) { return f.Write("m.tmx", Tmx(3, 2, TmxSheet(), R"(orientation="staggered")")); },
     "its orientation is \"staggered\""},
    {"a tileset that is a link to a device",
     [](const Folder& f) {
       // The link has a harmless name and leads to a device that gives zeros without end. The kind
       // of file must be judged on what the link points to, before reading until the end is tried.
       EXPECT_EQ(symlink("/dev/zero", (f / "dev.tsx").c_str()), 0);
       return f.Write("m.tmx", Tmx(3, 2, " <tileset firstgid=\"1\" source=\"dev.tsx\"/>\n"));
     },
     "tileset \"dev.tsx\": not a regular file"},
    {"a tileset that is a FIFO",
     [](const Folder& f) {
       // Nobody writes to this pipe, so an ordinary blocking open for reading would wait for ever.
       // A reader that gets this wrong shows up as a test that hangs, not as a failed check.
       EXPECT_EQ(mkfifo((f / "pipe.tsj").c_str(), 0600), 0);
       return f.Write("m.tmj", Tmj(3, 2, R"({"firstgid":1, "source":"pipe.tsj"})", ""));
     },
     "tileset \"pipe.tsj\": not a regular file"},
    {"a map that is a FIFO",
     [](const Folder& f) {
       // The path is returned without folder.Write, since opening the pipe to write would wait for
       // a reader. Here the map itself is the pipe, so the reason has no tileset in front.
       EXPECT_EQ(mkfifo((f / "m.csv").c_str(), 0600), 0);
       return f / "m.csv";
     },
     "not a regular file"},
    {"a line of 100 MB",
     [](const Folder& f) {
       std::string line;
       // Reserving the full size first spares the loop from growing and copying the string again
       // and again. Two bytes go evenly into 100 MiB, so the loop stops at exactly that length.
       line.reserve(100 << 20);
       while (line.size() < (100u << 20)) line += "1,";
       // The file is about as large as the sparse map below, yet the reason expected is the length
       // of its line: for a .csv the line limit is met first.
       return f.Write("m.csv", line + "1\n");
     },
     "line 1: longer than 1 MiB"},
    {"a map of 100 MB", [](const Folder& f) { return Sparse(f, "m.tmx", off_t{100} << 20); }, "larger than 32 MiB"},
    {"a NUL byte in XML",
     [](const Folder& f) { return f.Write("m.tmx", Tmx(3, 2, TmxSheet() + std::string("<!--\0-->", 8))); },
     "a NUL byte at offset"},
    {"a NUL byte in JSON", [](const Folder& f) { return f.Write("m.tmj", std::string("{\"a\":\"\0\"}", 9)); }, "a NUL byte at offset 6"},
    {"a NUL byte in CSV", [](const Folder& f) { return f.Write("m.csv", std::string("1,2\n3,\0", 7)); }, "a NUL byte at offset 6"},
    {"rows of CSV unlike", [](const Folder& f) { return f.Write("m.csv", "1,2\n3\n"); }, "line 2: 1 numbers where the first line has 2"},
    {"a CSV number past 32 bits", [](const Folder& f) { return f.Write("m.csv", "1,2147483648\n"); }, "line 1: a number that is not a tile of 32 bits"},
    {"a control character in a name shown",
     [](const Folder& f) { return f.Write("m.tmx", Tmx(3, 2, TmxSheet() + TmxLayer("\x1b[2J", 3, 2, Encoding::Csv, {1}))); },
     "layer \"?[2J\": its data has 1 cells"},
    {"an unknown compression",
     [](const Folder& f) { return f.Write("m.tmx", Tmx(3, 2, TmxSheet() + " <layer name=\"l\"><data encoding=\"base64\" compression=\"lzma\"/></layer>\n")); },
     "unknown compression \"lzma\""},
    {"two tilesets at one gid", [](const Folder& f) { return f.Write("m.tmx", Tmx(3, 2, TmxSheet() + TmxSheet(1, "b"))); },
     "two tilesets begin at gid 1"},
    {"not well-formed", [](const Folder& f) { return f.Write("m.tmx", "<map width=\"1\""); }, "not well-formed XML"},
    {"not a map", [](const Folder& f) { return f.Write("m.tmx", "<tileset/>"); }, "not a Tiled map"},
    {"an unknown kind of file", [](const Folder& f) { return f.Write("m.txt", "1,2\n"); }, "not a map"},
};

// Runs each row through Load and then through Rewrite. Both must refuse it, in the same words, and
// both must leave their output empty.
TEST(TiledmapHostile, EachIsOneReasonAndNothingKept) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Made anew for each row, so a file or pipe left by one row cannot be met by the next.
    Folder folder;
    const std::string path = c.make(folder);
    tiledmap::Map map;
    std::string reason;
    EXPECT_FALSE(tiledmap::Load(path, "", map, reason));
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    // Names and bytes taken from the file are quoted in reasons, so these two checks keep a map
    // from breaking the message over lines or sending an escape sequence to the terminal. The
    // layer named with an escape character is shown with "?" in its place.
    EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
    EXPECT_EQ(reason.find('\x1b'), std::string::npos) << reason;
    // Many rows fail only after a tileset or some cells have been read, for instance a gid past
    // the tileset, so Load must drop what it had gathered.
    EXPECT_TRUE(map.layers.empty());
    EXPECT_TRUE(map.tilesets.empty());
    // Starts out filled, so finding it empty afterwards proves that Rewrite cleared it and did not
    // merely leave it alone.
    std::string bytes = "old", again;
    // The mapping changes no gid, so the refusal can only come from reading the map.
    EXPECT_FALSE(tiledmap::Rewrite(path, folder / "copy", [](uint32_t g) { return g; }, bytes, again));
    // Compared whole, unlike the table's reasons: a map must not be refused in one way when read
    // and in another when copied.
    EXPECT_EQ(again, reason);
    EXPECT_TRUE(bytes.empty());
  }
}

}  // namespace
