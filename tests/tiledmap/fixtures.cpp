/*
 * Builds the bytes of small Tiled maps in memory, as TMX or JSON text, and gives tests a temporary
 * folder to write them to. A list of gids goes through LittleEndian, a compressor and Base64 in
 * Packed, or is written out as numbers. TmxCells and TmjCells choose between the two, and the
 * layer and chunk builders wrap the result. Tmx and Tmj then put the finished tilesets and layers
 * into a whole map. Sheet and Png make the picture the tilesets name, and RunTiled runs a command
 * on the files in such a folder.
 */
#include "fixtures.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <sys/stat.h>
#include <sys/wait.h>
#include <zlib.h>
#include <zstd.h>

namespace fixtures {

// mkdtemp swaps the six X's for a unique suffix in place and creates the directory, so it needs
// the string's own writable buffer, and path is taken only afterwards. A TMPDIR that is unset or
// empty falls back to /tmp.
Folder::Folder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tiledmap-test-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
  path = pattern;
}

// Removal goes through the error_code overload: an exception leaving a destructor would end the
// whole test run, so a folder that can't be removed is left behind.
Folder::~Folder() {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

// The name may hold subfolders, which are made first. A file already there is replaced.
std::string Folder::Write(std::string_view name, std::string_view bytes) const {
  const std::string file = *this / name;
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the caller gets the path.
  std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return file;
}

// A file that can't be opened reads as an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

const char* NameOf(Encoding e) {
  constexpr const char* kNames[] = {"csv", "xml", "base64", "zlib", "gzip", "zstd"};
  // Indexed by the enum's value, so the names must stay in the order of Encoding. The last three
  // also serve as the compression values in the map text.
  return kNames[static_cast<int>(e)];
}

// Each non-empty result begins with a space, because callers append it directly to "<data".
std::string TmxDataAttributes(Encoding e) {
  switch (e) {
    case Encoding::Csv: return R"( encoding="csv")";
    case Encoding::Xml: return "";
    case Encoding::Base64: return R"( encoding="base64")";
    default: return std::string(R"( encoding="base64" compression=")") + NameOf(e) + "\"";
  }
}

// Each non-empty result begins with a comma, since it follows the layer's data or chunks member.
// Csv and Xml both give nothing, matching the plain number array TmjCells writes for them.
std::string TmjLayerMembers(Encoding e) {
  switch (e) {
    case Encoding::Csv: case Encoding::Xml: return "";
    case Encoding::Base64: return R"(, "encoding":"base64")";
    default: return std::string(R"(, "compression":")") + NameOf(e) + R"(", "encoding":"base64")";
  }
}

// Four bytes a gid, lowest first, whatever the host's byte order: 0x80000001 becomes 01 00 00 80.
std::string LittleEndian(const std::vector<uint32_t>& gids) {
  std::string bytes;
  for (const uint32_t g : gids)
    for (int b = 0; b < 4; ++b) bytes += static_cast<char>((g >> (8 * b)) & 0xff);
  return bytes;
}

std::string Base64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t v = 0;
    // The last group may hold one or two bytes; missing ones count as zero in v.
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    for (size_t k = 0; k < 3; ++k) v = v << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    // n bytes fill n + 1 characters and the rest is padding. The single byte 0x4D gives v =
    // 0x4D0000, whose top sextets are 19 and 16: "TQ==".
    for (size_t k = 0; k < 4; ++k) text += k <= n ? kAlphabet[(v >> (18 - 6 * k)) & 63] : '=';
  }
  return text;
}

namespace {

// The wrapper depends on windowBits: zlib takes 15 as a zlib stream and 15 + 16 as a gzip one,
// both with the full 32 KB window.
std::string Deflated(std::string_view bytes, int windowBits) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY);
  // The whole input is compressed by one deflate call with Z_FINISH, so the buffer has to hold the
  // worst case from the start. It is cut to total_out afterwards.
  std::string out(deflateBound(&z, bytes.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string Joined(const std::vector<uint32_t>& gids) {
  std::string text;
  for (size_t k = 0; k < gids.size(); ++k) text += (k ? "," : "") + std::to_string(gids[k]);
  return text;
}

// JSON chunks are parted by commas, while XML chunks stand on a line each. The cells come from the
// same TmjCells and TmxCells that unchunked layers use.
std::string Chunks(Encoding e, const std::vector<Chunk>& chunks, bool json) {
  std::string text;
  for (const Chunk& c : chunks) {
    const std::string place = std::to_string(c.x), at = std::to_string(c.y);
    if (json)
      text += std::string(text.empty() ? "" : ", ") + R"({"data":)" + TmjCells(e, c.gids) + R"(, "height":)" +
              std::to_string(c.height) + R"(, "width":)" + std::to_string(c.width) + R"(, "x":)" + place +
              R"(, "y":)" + at + "}";
    else
      text += R"(   <chunk x=")" + place + R"(" y=")" + at + R"(" width=")" + std::to_string(c.width) +
              R"(" height=")" + std::to_string(c.height) + "\">" + TmxCells(e, c.gids) + "</chunk>\n";
  }
  return text;
}

}  // namespace

std::string Zlib(std::string_view bytes) { return Deflated(bytes, 15); }
std::string Gzip(std::string_view bytes) { return Deflated(bytes, 15 + 16); }
std::string Zstd(std::string_view bytes) {
  std::string out(ZSTD_compressBound(bytes.size()), '\0');
  out.resize(ZSTD_compress(out.data(), out.size(), bytes.data(), bytes.size(), 19));
  return out;
}

// The default is plain Base64; TmxCells and TmjCells deal with Csv and Xml before calling here.
static std::string Packed(Encoding e, const std::vector<uint32_t>& gids) {
  const std::string raw = LittleEndian(gids);
  switch (e) {
    case Encoding::Zlib: return Base64(Zlib(raw));
    case Encoding::Gzip: return Base64(Gzip(raw));
    case Encoding::Zstd: return Base64(Zstd(raw));
    default: return Base64(raw);
  }
}

// Line breaks and indentation surround the cells, so a reader has to skip white space around the
// text. In the Xml form an empty cell is a tile element without a gid.
std::string TmxCells(Encoding e, const std::vector<uint32_t>& gids) {
  if (e == Encoding::Csv) return "\n" + Joined(gids) + "\n";
  if (e != Encoding::Xml) return "\n   " + Packed(e, gids) + "\n  ";
  std::string text = "\n";
  for (const uint32_t g : gids) text += g ? "   <tile gid=\"" + std::to_string(g) + "\"/>\n" : "   <tile/>\n";
  return text + "  ";
}

std::string TmjCells(Encoding e, const std::vector<uint32_t>& gids) {
  if (e == Encoding::Csv || e == Encoding::Xml) return "[" + Joined(gids) + "]";
  return "\"" + Packed(e, gids) + "\"";
}

std::string TmxSheet(uint32_t firstgid, std::string_view name) {
  return " <tileset firstgid=\"" + std::to_string(firstgid) + "\" name=\"" + std::string(name) +
         R"(" tilewidth="20" tileheight="20" tilecount="20" columns="5">
  <image source="set.png" width="100" height="80"/>
 </tileset>
)";
}

std::string TmjSheet(uint32_t firstgid, std::string_view name) {
  return R"({"columns":5, "firstgid":)" + std::to_string(firstgid) +
         R"(, "image":"set.png", "imageheight":80, "imagewidth":100, "margin":0, "name":")" + std::string(name) +
         R"(", "spacing":0, "tilecount":20, "tileheight":20, "tilewidth":20})";
}

std::string TmxLayer(std::string_view name, unsigned width, unsigned height, Encoding e,
                     const std::vector<uint32_t>& gids) {
  return " <layer id=\"1\" name=\"" + std::string(name) + "\" width=\"" + std::to_string(width) + "\" height=\"" +
         std::to_string(height) + "\">\n  <data" + TmxDataAttributes(e) + ">" + TmxCells(e, gids) +
         "</data>\n </layer>\n";
}

// The layer's own size stays 16 by 16 whatever the chunks cover; each chunk carries its own place
// and size.
std::string TmxChunkLayer(std::string_view name, Encoding e, const std::vector<Chunk>& chunks) {
  return " <layer id=\"1\" name=\"" + std::string(name) + "\" width=\"16\" height=\"16\">\n  <data" +
         TmxDataAttributes(e) + ">\n" + Chunks(e, chunks, false) + "  </data>\n </layer>\n";
}

// Given attributes replace the default orientation and render order together, so a caller wanting
// either must name it. The infinite attribute is added only when they don't mention it, as a
// repeated attribute is malformed XML.
std::string Tmx(unsigned width, unsigned height, std::string_view body, std::string_view attributes) {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.8" tiledversion="1.8.2" )" +
         std::string(attributes.empty() ? R"(orientation="orthogonal" renderorder="right-down")" : attributes) +
         " width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
         R"(" tilewidth="20" tileheight="20")" +
         (attributes.find("infinite") == std::string_view::npos ? R"( infinite="0")" : "") +
         R"( nextlayerid="2" nextobjectid="1">
)" + std::string(body) + "</map>\n";
}

std::string TmjLayer(std::string_view name, unsigned width, unsigned height, Encoding e,
                     const std::vector<uint32_t>& gids) {
  return R"({"data":)" + TmjCells(e, gids) + TmjLayerMembers(e) + R"(, "height":)" + std::to_string(height) +
         R"(, "id":1, "name":")" + std::string(name) + R"(", "opacity":1, "type":"tilelayer", "visible":true, "width":)" +
         std::to_string(width) + R"(, "x":0, "y":0})";
}

std::string TmjChunkLayer(std::string_view name, Encoding e, const std::vector<Chunk>& chunks) {
  return R"({"chunks":[)" + Chunks(e, chunks, true) + "]" + TmjLayerMembers(e) +
         R"(, "height":16, "id":1, "name":")" + std::string(name) +
         R"(", "opacity":1, "startx":0, "starty":0, "type":"tilelayer", "visible":true, "width":16, "x":0, "y":0})";
}

// The extra members are pasted after the width, so a non-empty value must begin with a comma.
// Naming "infinite" or "orientation" there drops the default, which keeps the key from appearing
// twice.
std::string Tmj(unsigned width, unsigned height, std::string_view tilesets, std::string_view layers,
                std::string_view members) {
  return R"({ "compressionlevel":-1, "height":)" + std::to_string(height) +
         (members.find("\"infinite\"") == std::string_view::npos ? R"(, "infinite":false)" : "") +
         R"(, "layers":[)" + std::string(layers) + R"(], "nextlayerid":2, "nextobjectid":1)" +
         (members.find("\"orientation\"") == std::string_view::npos ? R"(, "orientation":"orthogonal")" : "") +
         R"(, "renderorder":"right-down", "tiledversion":"1.8.2", "tileheight":20, "tilesets":[)" +
         std::string(tilesets) + R"(], "tilewidth":20, "type":"map", "version":"1.8", "width":)" +
         std::to_string(width) + std::string(members) + "}\n";
}

// Expects at least width * height * 3 bytes in rgb.
std::string Png(unsigned width, unsigned height, const std::vector<uint8_t>& rgb) {
  const auto chunk = [](std::string type, std::string_view data) {
    std::string out;
    for (int b = 3; b >= 0; --b) out += static_cast<char>((data.size() >> (8 * b)) & 0xff);
    // The length written above counts the data alone, but the checksum covers type and data, so
    // they are joined before crc32.
    type += data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), static_cast<uInt>(type.size()));
    out += type;
    for (int b = 3; b >= 0; --b) out += static_cast<char>((crc >> (8 * b)) & 0xff);
    return out;
  };
  std::string header;
  for (const unsigned v : {width, height})
    for (int b = 3; b >= 0; --b) header += static_cast<char>((v >> (8 * b)) & 0xff);
  // Bit depth 8, colour type 2 (RGB), then default compression, filter and no interlace. The
  // explicit length keeps the zero bytes, which would otherwise end the string.
  header += std::string("\x08\x02\x00\x00\x00", 5);
  std::string rows;
  for (unsigned y = 0; y < height; ++y) {
    // Each PNG row starts with its filter type; 0 means the pixels are stored as they are.
    rows += '\0';
    rows.append(reinterpret_cast<const char*>(rgb.data()) + size_t{y} * width * 3, size_t{width} * 3);
  }
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", Zlib(rows)) + chunk("IEND", "");
}

std::string Sheet() {
  std::vector<uint8_t> rgb(100 * 80 * 3);
  for (unsigned y = 0; y < 80; ++y)
    for (unsigned x = 0; x < 100; ++x) {
      // t counts tiles row by row, five to a row. Pixel (45, 30) lies in tile 1 * 5 + 2 = 7, at
      // (5, 10) within it.
      const unsigned t = y / 20 * 5 + x / 20, tx = x % 20, ty = y % 20;
      // An L in one corner: no turn or mirror of a tile is the tile itself.
      const bool mark = (tx < 8 && ty < 3) || (tx < 3 && ty < 14);
      uint8_t* p = &rgb[(size_t{y} * 100 + x) * 3];
      // Red rises by 11 a tile, from 20 to 229 at tile 19, so it stays within a byte and no two
      // tiles share a colour. Tile 7 is (97, 187, 3).
      p[0] = mark ? 0 : static_cast<uint8_t>(20 + t * 11);
      p[1] = mark ? 0 : static_cast<uint8_t>(250 - t * 9);
      p[2] = mark ? 0 : static_cast<uint8_t>(t * 37 % 256);
    }
  return Png(100, 80, rgb);
}

// The home and XDG directories lie inside the folder, so the user's settings are neither read nor
// changed and all of it goes when the Folder does. The arguments reach the shell as they are, so
// callers quote them. Output is discarded; a run that doesn't exit normally, such as one ended by
// a signal, gives -1.
int RunTiled(const Folder& folder, const std::string& arguments) {
  const std::string home = folder / ".tiled-home";
  std::filesystem::create_directories(home + "/run");
  // Qt expects the runtime directory to be open to its owner only.
  chmod((home + "/run").c_str(), 0700);
  const std::string command = "cd '" + folder.path + "' && env QT_QPA_PLATFORM=offscreen HOME='" + home +
                              "' XDG_CONFIG_HOME='" + home + "/config' XDG_CACHE_HOME='" + home +
                              "/cache' XDG_DATA_HOME='" + home + "/data' XDG_STATE_HOME='" + home +
                              "/state' XDG_RUNTIME_DIR='" + home + "/run' " + arguments + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// There is no firstgid here: that belongs to the map that refers to the tileset.
std::string TilesetFile() {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.8" tiledversion="1.8.2" name="set" tilewidth="20" tileheight="20" tilecount="20" columns="5">
 <image source="set.png" width="100" height="80"/>
</tileset>
)";
}

}  // namespace fixtures
