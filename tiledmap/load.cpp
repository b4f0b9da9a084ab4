// A map read by its format, checked alike whatever the format, and its
// tileset selected; the copy with its gids mapped.
#include "tiledmap/internal.h"

#include <algorithm>

namespace tiledmap {

namespace {

// The extension of a file's name, lower case, without its dot.
std::string Extension(const std::string& path) {
  const std::string name = detail::FileNameOf(path);
  const size_t dot = name.find_last_of('.');
  std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext;
}

}  // namespace

bool FormatOf(const std::string& path, Format& format) {
  const std::string ext = Extension(path);
  if (ext == "tmx") format = Format::Tmx;
  else if (ext == "tmj" || ext == "json") format = Format::Tmj;
  else if (ext == "csv") format = Format::Csv;
  else return false;
  return true;
}

namespace detail {

bool ReadTileset(const std::string& path, Tileset& tileset, std::string& reason) {
  const std::string ext = Extension(path);
  const bool json = ext == "tsj" || ext == "json";
  return json ? ReadTsj(path, tileset, reason) : ReadTsx(path, tileset, reason);
}

bool SourcedTileset(const std::string& folder, Tileset& tileset, std::string& reason) {
  if (ReadTileset(Resolved(folder, tileset.source), tileset, reason)) return true;
  reason = "tileset " + Shown(tileset.source) + ": " + reason;
  return false;
}

bool Orthogonal(std::string_view orientation, std::string& reason) {
  if (orientation == "orthogonal") return true;
  reason = "its orientation is " + Shown(orientation) + ", where only orthogonal maps are read";
  return false;
}

bool Finish(Map& map, std::string& reason) {
  std::vector<const Tileset*> order;
  for (const Tileset& t : map.tilesets) order.push_back(&t);
  std::sort(order.begin(), order.end(), [](const Tileset* a, const Tileset* b) { return a->firstgid < b->firstgid; });
  for (size_t i = 1; i < order.size(); ++i) {
    if (order[i]->firstgid == order[i - 1]->firstgid) {
      reason = "two tilesets begin at gid " + std::to_string(order[i]->firstgid);
      return false;
    }
  }
  // The tileset that holds a gid: the last to begin at or before it. A sheet
  // holds tilecount tiles; a collection of images may number its tiles past
  // that, up to the next tileset.
  const auto past = [&](uint32_t gid) -> std::string {
    auto it = std::upper_bound(order.begin(), order.end(), gid,
                               [](uint32_t g, const Tileset* t) { return g < t->firstgid; });
    if (it == order.begin())
      return order.empty() ? "in no tileset" : "in no tileset (the first begins at " + std::to_string(order.front()->firstgid) + ")";
    const Tileset& t = **(it - 1);
    if (t.tilecount == 0 || t.image.empty() || gid - t.firstgid < t.tilecount) return {};
    return "past tileset " + Shown(t.name) + " (gids " + std::to_string(t.firstgid) + " to " +
           std::to_string(uint64_t{t.firstgid} + t.tilecount - 1) + ")";
  };
  for (const Layer& layer : map.layers) {
    // A map's cells are mostly of one tileset: a gid in the range last
    // found is not looked up again.
    uint32_t low = 1, high = 0;
    for (size_t k = 0; k < layer.gids.size(); ++k) {
      const uint32_t gid = GidOf(layer.gids[k]);
      if (gid == 0 || (gid >= low && gid <= high)) continue;
      if (const std::string why = past(gid); !why.empty()) {
        const int64_t x = layer.bounds.x + static_cast<int64_t>(k % layer.bounds.width);
        const int64_t y = layer.bounds.y + static_cast<int64_t>(k / layer.bounds.width);
        reason = "layer " + Shown(layer.name) + ": gid " + std::to_string(gid) + " at (" + std::to_string(x) + "," +
                 std::to_string(y) + ") is " + why;
        return false;
      }
      auto it = std::upper_bound(order.begin(), order.end(), gid,
                                 [](uint32_t g, const Tileset* t) { return g < t->firstgid; });
      low = (*(it - 1))->firstgid;
      high = it == order.end() ? UINT32_MAX : (*it)->firstgid - 1;
      const Tileset& t = **(it - 1);
      if (t.tilecount != 0 && !t.image.empty()) high = std::min<uint64_t>(high, uint64_t{low} + t.tilecount - 1);
    }
  }
  int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
  for (const Layer& layer : map.layers) {
    if (layer.gids.empty()) continue;
    x0 = std::min<int64_t>(x0, layer.bounds.x);
    y0 = std::min<int64_t>(y0, layer.bounds.y);
    x1 = std::max<int64_t>(x1, int64_t{layer.bounds.x} + layer.bounds.width);
    y1 = std::max<int64_t>(y1, int64_t{layer.bounds.y} + layer.bounds.height);
  }
  map.bounds = x0 > x1 ? Rect{0, 0, map.infinite ? 0 : map.width, map.infinite ? 0 : map.height}
                       : Rect{static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<uint32_t>(x1 - x0),
                              static_cast<uint32_t>(y1 - y0)};
  return true;
}

namespace {

// The map as read and checked, its tileset not yet selected.
bool Read(const std::string& path, Map& map, std::string& reason) {
  Format format;
  if (!FormatOf(path, format)) {
    reason = "not a map: its name ends in none of .tmx, .tmj, .json, .csv";
    return false;
  }
  bool ok = false;
  switch (format) {
    case Format::Tmx: ok = ReadTmx(path, map, reason); break;
    case Format::Tmj: ok = ReadTmj(path, map, reason); break;
    case Format::Csv: ok = ReadCsv(path, map, reason); break;
  }
  return ok && Finish(map, reason);
}

// The tileset named: by its name first, then by its file (as the map gives
// it, or its file name with or without the extension), then by its image's
// stem; two tilesets that answer alike to the name are refused.
bool Select(Map& map, const std::string& name, std::string& reason) {
  if (map.tilesets.empty()) {
    reason = "no tileset";
    return false;
  }
  if (map.format == Format::Csv) return true;
  if (name.empty()) {
    if (map.tilesets.size() == 1) return true;
    reason = std::to_string(map.tilesets.size()) + " tilesets, none named to be the set";
    return false;
  }
  using Test = bool (*)(const Tileset&, const std::string&);
  constexpr Test kTests[] = {
      [](const Tileset& t, const std::string& n) { return t.name == n; },
      [](const Tileset& t, const std::string& n) {
        return !t.source.empty() && (t.source == n || FileNameOf(t.source) == n || StemOf(t.source) == n);
      },
      [](const Tileset& t, const std::string& n) { return !t.imageStem.empty() && t.imageStem == n; },
  };
  for (const Test test : kTests) {
    size_t found = 0, at = 0;
    for (size_t i = 0; i < map.tilesets.size(); ++i)
      if (test(map.tilesets[i], name)) ++found, at = i;
    if (found > 1) {
      reason = std::to_string(found) + " tilesets named " + Shown(name);
      return false;
    }
    if (found == 1) {
      map.selected = at;
      return true;
    }
  }
  reason = "no tileset named " + Shown(name);
  return false;
}

}  // namespace

}  // namespace detail

bool Load(const std::string& path, const std::string& tilesetName, Map& map, std::string& reason) {
  map = Map{};
  if (detail::Read(path, map, reason) && detail::Select(map, tilesetName, reason)) return true;
  map = Map{};
  return false;
}

bool Rewrite(const std::string& in, const std::string& outPath, const GidMapping& mapping, std::string& bytes,
             std::string& reason) {
  bytes.clear();
  Map map;
  // The map is checked whole before any of it is mapped.
  if (!detail::Read(in, map, reason)) return false;
  bool ok = false;
  switch (map.format) {
    case Format::Csv: ok = detail::RewriteCsv(in, mapping, bytes, reason); break;
    case Format::Tmx: map = Map{}; ok = detail::ReadTmx(in, map, reason, &mapping, &outPath, &bytes); break;
    case Format::Tmj: map = Map{}; ok = detail::ReadTmj(in, map, reason, &mapping, &outPath, &bytes); break;
  }
  if (!ok) bytes.clear();
  return ok;
}

}  // namespace tiledmap
