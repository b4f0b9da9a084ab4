// Tiled's JSON: the .tmj map and the .tsj tileset, parsed with simdjson
// (whose document is read-only); a copy is the document written out again
// (tmjwrite.cpp), the cells of its tile layers given anew in the order that
// the read met them.
#include "tiledmap/json.h"

namespace tiledmap::detail {

namespace {

// Turns a JSON map or tileset into a Map or a Tileset. ReadTmj takes the map's own members first,
// then its tilesets, then walks the layers depth first. Given a mapping, Cells changes the gids it
// has just read and pushes the new text of that data onto a list shared through Walk. WriteJson
// takes that list by position, so the walk and the writer have to meet the same data in the same
// order. A step that fails returns false and leaves its reason, which a layer prefixes with its
// name.
constexpr int kMaxDepth = 64;

// The root is a handle into the parser's own storage, so the parser has to outlive each element
// taken from it.
bool ParseJson(std::string& bytes, simdjson::dom::parser& parser, element& root, std::string& reason) {
  // The parser reads past the end in blocks: the padding it needs is there.
  bytes.reserve(bytes.size() + simdjson::SIMDJSON_PADDING);
  // The false tells simdjson not to copy the bytes into a padded buffer of its own, which is why
  // the reserve above has to come first.
  if (const auto error = parser.parse(bytes.data(), bytes.size(), false).get(root)) {
    reason = std::string("not well-formed JSON (") + simdjson::error_message(error) + ")";
    return false;
  }
  if (root.type() != Type::OBJECT) {
    reason = "not a JSON object";
    return false;
  }
  return true;
}

// Takes only JSON integers within 32 signed bits: 5.0, "5" and 2147483648 are refused. On failure
// the value keeps what it held, so a caller's default stands.
bool IntOf(element node, const char* name, int32_t& value) {
  element v;
  int64_t number = 0;
  if (!Member(node, name, v) || v.get_int64().get(number) || number < INT32_MIN || number > INT32_MAX) return false;
  value = static_cast<int32_t>(number);
  return true;
}

// The number goes back to text so that ParseSide, which the XML reader uses as well, sets the
// limits of a side for both formats.
bool SideOf(element node, const char* name, const char* what, uint32_t& side, std::string& reason) {
  int32_t value = 0;
  if (!IntOf(node, name, value)) {
    reason = std::string(what) + " is not a whole number";
    return false;
  }
  return ParseSide(std::to_string(value), what, side, reason);
}

// Serves both the root of a .tsj and a tileset embedded in a map.
bool TilesetFromJson(element node, Tileset& tileset, std::string& reason) {
  tileset.name = StringOf(node, "name");
  tileset.image = StringOf(node, "image");
  tileset.imageStem = StemOf(tileset.image);
  int32_t count = 0;
  element v;
  // A missing tilecount leaves the count at 0; one that is there has to be a whole number from 0
  // up. The element v only tests for presence.
  if (Member(node, "tilecount", v) && (!IntOf(node, "tilecount", count) || count < 0)) {
    reason = "tileset " + Shown(tileset.name) + " has a tilecount that is not a count";
    return false;
  }
  tileset.tilecount = static_cast<uint32_t>(count);
  return true;
}

// What one walk carries from layer to layer. The mapping is null for a plain read, and then
// nothing is pushed to replacements. The references and pointers are borrowed from ReadTmj, whose
// locals and arguments outlive the walk.
struct Walk {
  Map& map;
  std::string& reason;
  const GidMapping* mapping;
  std::vector<std::string>* replacements;  // each tile data's new value, in order
  uint64_t total = 0;
  std::vector<uint32_t> scratch{};
};

// The cells of a layer's or a chunk's "data".
bool Cells(element holder, std::string_view encoding, Compression compression, size_t cells, uint32_t* out, Walk& w) {
  element data;
  if (!Member(holder, "data", data)) {
    w.reason = "no data";
    return false;
  }
  array list;
  std::string_view text;
  // In JSON, csv means a list of numbers. If the value is not a list, control falls through to the
  // messages at the end.
  if (encoding == "csv" && !data.get_array().get(list)) {
    size_t got = 0;
    for (const element cell : list) {
      int64_t gid = 0;
      // A gid fills 32 unsigned bits, hence the read as int64: 4294967295 passes, 4294967296 and
      // -1 do not.
      if (cell.get_int64().get(gid) || gid < 0 || gid > 0xffffffffLL) {
        w.reason = "its data has a cell that is not a gid of 32 bits";
        return false;
      }
      // Tested before the store, because out has room for just this many cells: with 4 expected, a
      // fifth stops here.
      if (got == cells) {
        w.reason = MoreCellsReason(cells);
        return false;
      }
      out[got++] = static_cast<uint32_t>(gid);
    }
    if (got != cells) {
      w.reason = CellCountReason(got, cells);
      return false;
    }
    // Only data with the right count gets this far, so a list of the wrong length leaves no
    // replacement behind.
    if (w.mapping) {
      std::string next = "[";
      // The assignment inside to_string also stores the new gid in out, so the Map and the copy
      // agree. Cells that become 5, 6 and 0 give "[5, 6, 0]".
      for (size_t k = 0; k < cells; ++k) next += (k ? ", " : "") + std::to_string(out[k] = (*w.mapping)(out[k]));
      w.replacements->push_back(next + "]");
    }
    return true;
  }
  if (encoding == "base64" && !data.get_string().get(text)) {
    if (!CellsFromBase64(text, compression, cells, out, w.reason)) return false;
    if (w.mapping) {
      for (size_t k = 0; k < cells; ++k) out[k] = (*w.mapping)(out[k]);
      // A replacement is pasted into the copy as raw JSON, so the base64 text needs its quotes
      // here, as the list above needed its brackets.
      w.replacements->push_back(Quoted(Base64With(text, compression, out, cells)));
    }
    return true;
  }
  w.reason = encoding == "csv" || encoding == "base64" ? "its data does not fit its encoding " + Shown(encoding)
                                                       : "unknown encoding " + Shown(encoding);
  return false;
}

// A layer's or a chunk's numbers: its members.
struct Fields {
  static bool Has(element node, const char* name) {
    element v;
    return Member(node, name, v);
  }
  static bool Int(element node, const char* name, int32_t& value) { return IntOf(node, name, value); }
  static bool Side(element node, const char* name, const char* what, uint32_t& side, std::string& reason) {
    return SideOf(node, name, what, side, reason);
  }
};

bool ReadLayer(element node, Walk& w) {
  Layer layer;
  layer.name = StringOf(node, "name");
  // A layer that names no encoding holds a plain list, which Cells knows as csv.
  const std::string encoding = StringOf(node, "encoding", "csv");
  Compression compression{};
  bool ok = CompressionNamed(StringOf(node, "compression"), compression, w.reason);
  element v;
  if (ok && w.map.infinite) {
    array chunks;
    if (!Member(node, "chunks", v)) {
      w.reason = "no chunks";
      ok = false;
    } else if (v.get_array().get(chunks)) {
      w.reason = "its chunks are not a list";
      ok = false;
    } else {
      // Chunks carry no encoding of their own here: the layer's encoding and compression serve
      // them all. Each chunk's data yields its own replacement.
      ok = ReadChunkGrid<Fields>(chunks, layer, w.total, w.scratch, w.reason,
                                 [&](element chunk, size_t cells, uint32_t* out) {
                                   return Cells(chunk, encoding, compression, cells, out, w);
                                 });
    }
  } else if (ok) {
    ok = ReadGrid<Fields>(node, w.map, layer, w.total, w.reason, [&](size_t cells, uint32_t* out) {
      return Cells(node, encoding, compression, cells, out, w);
    });
  }
  // The failures above meet here, so the layer's name is put before the reason in one place.
  if (!ok) {
    w.reason = "layer " + Shown(layer.name) + ": " + w.reason;
    return false;
  }
  w.map.layers.push_back(std::move(layer));
  return true;
}

// Layers end up in one flat list in document order; a group adds its children but leaves no entry
// itself. A parent without layers is simply empty.
bool WalkLayers(element parent, int depth, Walk& w) {
  // The map is depth 0, so 64 nested groups pass and the 65th is refused, which bounds the
  // recursion.
  if (depth > kMaxDepth) {
    w.reason = "groups nested deeper than " + std::to_string(kMaxDepth);
    return false;
  }
  element layers;
  if (!Member(parent, "layers", layers)) return true;
  array list;
  if (layers.get_array().get(list)) {
    w.reason = "its layers are not a list";
    return false;
  }
  for (const element node : list) {
    const std::string type = StringOf(node, "type");
    // Layers of other types are passed over without an error.
    if (type == "tilelayer" && !ReadLayer(node, w)) return false;
    if (type == "group" && !WalkLayers(node, depth + 1, w)) return false;
  }
  return true;
}

}  // namespace

bool ReadTsj(const std::string& path, Tileset& tileset, std::string& reason) {
  std::string bytes;
  simdjson::dom::parser parser(kMaxFileBytes);
  element root;
  if (!ReadWhole(path, bytes, reason) || !ParseJson(bytes, parser, root, reason)) return false;
  element type;
  // A file without a type is still taken as a tileset; only a different type is refused.
  if (Member(root, "type", type) && StringOf(root, "type") != "tileset") {
    reason = "not a Tiled tileset";
    return false;
  }
  return TilesetFromJson(root, tileset, reason);
}

// A null mapping keeps the cells as read, and a null out means no copy. After a failure the map
// may be partly filled.
bool ReadTmj(const std::string& path, Map& map, std::string& reason, const GidMapping* mapping,
             const std::string* outPath, std::string* out) {
  std::string bytes;
  simdjson::dom::parser parser(kMaxFileBytes);
  element root;
  if (!ReadWhole(path, bytes, reason) || !ParseJson(bytes, parser, root, reason)) return false;
  // simdjson keeps strings and numbers in the parser, so the file's text can be released before
  // the cells take memory of their own.
  bytes = std::string();
  if (StringOf(root, "type", "map") != "map") {
    reason = "not a Tiled map";
    return false;
  }
  map.format = Format::Tmj;
  if (!Orthogonal(StringOf(root, "orientation", "orthogonal"), reason)) return false;
  element v;
  bool infinite = false;
  // Absent means a finite map; 0 or 1 in place of a boolean is refused.
  if (Member(root, "infinite", v) && v.get_bool().get(infinite)) {
    reason = "infinite is not true or false";
    return false;
  }
  map.infinite = infinite;
  if (!SideOf(root, "width", "its width", map.width, reason) || !SideOf(root, "height", "its height", map.height, reason))
    return false;
  const std::string folder = FolderOf(path);
  array tilesets;
  if (Member(root, "tilesets", v) && !v.get_array().get(tilesets)) {
    for (const element node : tilesets) {
      Tileset tileset;
      int32_t firstgid = 0;
      if (!IntOf(node, "firstgid", firstgid) || firstgid < 1) {
        reason = "a tileset's firstgid is not a gid";
        return false;
      }
      tileset.source = StringOf(node, "source");
      // A tileset with a source lives in a file found from the map's folder; otherwise its members
      // are in this very node.
      if (!(tileset.source.empty() ? TilesetFromJson(node, tileset, reason) : SourcedTileset(folder, tileset, reason)))
        return false;
      tileset.firstgid = static_cast<uint32_t>(firstgid);
      map.tilesets.push_back(std::move(tileset));
    }
  }
  std::vector<std::string> replacements;
  Walk walk{map, reason, mapping, &replacements};
  if (!WalkLayers(root, 0, walk)) return false;
  if (out) {
    // Without an outPath the copy counts as lying in the map's own folder.
    const std::string to = outPath ? FolderOf(*outPath) : folder;
    WriteJson(root, replacements, map.infinite, folder, to, *out);
  }
  return true;
}

}  // namespace tiledmap::detail
