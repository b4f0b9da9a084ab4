// A tile set as a Tiled tileset: the .tsx (or the JSON .tsj) that names the
// sheet set2png writes, 5 tiles across, so that tile t of the set is tile t
// of the tileset in every export and a map's numbers never move.
#pragma once

#include <string>

namespace tiledtileset {

enum class Format { Xml, Json };

// The version of the format written: what Tiled 1.8 opens without asking.
constexpr const char* FormatVersion = "1.8";
constexpr const char* TiledVersion = "1.8.2";

// The file's name without its folder and extension ("levels/demo.set":
// "demo"); a leading dot starts a hidden name, not an extension.
std::string Stem(const std::string& path);
// The sheet beside the tileset: OUT with its extension replaced by .png.
std::string SheetPath(const std::string& tilesetPath);
// Whether a name ends in .tsj, in any letter case.
bool NamesJson(const std::string& path);

// Whether a name stands in the tileset as it is: XML 1.0 holds no control
// character but tab, line feed and carriage return. A name it cannot hold
// stands with '?' in its place.
bool Holds(Format format, const std::string& name);

// The tileset's text: `name` is the set's stem, `image` the sheet's name as
// seen from the tileset's folder.
std::string Text(Format format, const std::string& name, const std::string& image);

}  // namespace tiledtileset
