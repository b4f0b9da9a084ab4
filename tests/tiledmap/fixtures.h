// Small Tiled maps made by the tests: every encoding computed here, apart
// from the reader's own, and a folder of the test's own to hold them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fixtures {

constexpr uint32_t H = 0x80000000u, V = 0x40000000u, D = 0x20000000u, Hex = 0x10000000u;

// A folder removed with what it holds at the end of the test.
struct Folder {
  std::string path;
  Folder();
  ~Folder();
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  std::string operator/(std::string_view name) const { return path + "/" + std::string(name); }
  std::string Write(std::string_view name, std::string_view bytes) const;
};

std::string ReadFile(const std::string& path);

enum class Encoding { Csv, Xml, Base64, Zlib, Gzip, Zstd };
inline constexpr Encoding kEncodings[] = {Encoding::Csv, Encoding::Xml, Encoding::Base64,
                                          Encoding::Zlib, Encoding::Gzip, Encoding::Zstd};
const char* NameOf(Encoding e);
// The attributes of a <data> (or the members of a JSON layer) for an encoding.
std::string TmxDataAttributes(Encoding e);
std::string TmjLayerMembers(Encoding e);

std::string LittleEndian(const std::vector<uint32_t>& gids);
std::string Base64(std::string_view bytes);
std::string Zlib(std::string_view bytes);
std::string Gzip(std::string_view bytes);
std::string Zstd(std::string_view bytes);
// The text inside a <data> or <chunk>, or a JSON layer's "data" value.
std::string TmxCells(Encoding e, const std::vector<uint32_t>& gids);
std::string TmjCells(Encoding e, const std::vector<uint32_t>& gids);

struct Chunk {
  int x, y;
  unsigned width, height;
  std::vector<uint32_t> gids;
};

// An embedded sheet tileset of 20 tiles (5 columns of 20x20, "set.png").
std::string TmxSheet(uint32_t firstgid = 1, std::string_view name = "set");
std::string TmjSheet(uint32_t firstgid = 1, std::string_view name = "set");

std::string TmxLayer(std::string_view name, unsigned width, unsigned height, Encoding e,
                     const std::vector<uint32_t>& gids);
std::string TmxChunkLayer(std::string_view name, Encoding e, const std::vector<Chunk>& chunks);
std::string Tmx(unsigned width, unsigned height, std::string_view body, std::string_view attributes = "");

std::string TmjLayer(std::string_view name, unsigned width, unsigned height, Encoding e,
                     const std::vector<uint32_t>& gids);
std::string TmjChunkLayer(std::string_view name, Encoding e, const std::vector<Chunk>& chunks);
// members: the tilesets, layers and any more members of the map.
std::string Tmj(unsigned width, unsigned height, std::string_view tilesets, std::string_view layers,
                std::string_view members = "");

// A PNG of 8-bit RGB pixels, row by row.
std::string Png(unsigned width, unsigned height, const std::vector<uint8_t>& rgb);
// A 100x80 sheet of 20 tiles, each unlike the others and unlike its own
// mirror images.
std::string Sheet();
// set.tsx as Tiled 1.8.2 writes it for Sheet() saved as set.png.
std::string TilesetFile();

// Runs a Tiled program with settings of its own in folder; its exit status.
int RunTiled(const Folder& folder, const std::string& arguments);

}  // namespace fixtures
