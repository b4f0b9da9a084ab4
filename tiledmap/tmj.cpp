// Tiled's JSON: the .tmj map and the .tsj tileset, read with RapidJSON into
// a document; the same walk rewrites a map's cells in the document, which is
// then written back.
#include "tiledmap/internal.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

namespace tiledmap::detail {

namespace {

using rapidjson::Value;

// Iterative, so that a deep nesting is no deeper stack; numbers exactly as
// written, so that a copy keeps them.
constexpr unsigned kParse = rapidjson::kParseIterativeFlag | rapidjson::kParseFullPrecisionFlag;
constexpr int kMaxDepth = 64;

bool ParseJson(std::string& bytes, rapidjson::Document& doc, std::string& reason) {
  doc.Parse<kParse>(bytes.data(), bytes.size());
  if (doc.HasParseError()) {
    reason = std::string("not well-formed JSON (") + rapidjson::GetParseError_En(doc.GetParseError()) +
             " at offset " + std::to_string(doc.GetErrorOffset()) + ")";
    return false;
  }
  if (!doc.IsObject()) {
    reason = "not a JSON object";
    return false;
  }
  return true;
}

const Value* Member(const Value& object, const char* name) {
  if (!object.IsObject()) return nullptr;
  const auto it = object.FindMember(name);
  return it == object.MemberEnd() ? nullptr : &it->value;
}

std::string StringOf(const Value& object, const char* name, const char* fallback = "") {
  const Value* v = Member(object, name);
  return v && v->IsString() ? std::string(v->GetString(), v->GetStringLength()) : fallback;
}

bool IntOf(const Value& object, const char* name, int32_t& value) {
  const Value* v = Member(object, name);
  if (!v || !v->IsInt()) return false;
  value = v->GetInt();
  return true;
}

bool SideOf(const Value& object, const char* name, const char* what, uint32_t& side, std::string& reason) {
  const Value* v = Member(object, name);
  if (!v || !v->IsInt()) {
    reason = std::string(what) + " is not a whole number";
    return false;
  }
  return ParseSide(std::to_string(v->GetInt()), what, side, reason);
}

bool TilesetFromJson(const Value& object, Tileset& tileset, std::string& reason) {
  tileset.name = StringOf(object, "name");
  tileset.image = StringOf(object, "image");
  tileset.imageStem = StemOf(tileset.image);
  int32_t count = 0;
  if (Member(object, "tilecount") && (!IntOf(object, "tilecount", count) || count < 0)) {
    reason = "tileset " + Shown(tileset.name) + " has a tilecount that is not a count";
    return false;
  }
  tileset.tilecount = static_cast<uint32_t>(count);
  return true;
}

struct Walk {
  Map& map;
  rapidjson::Document::AllocatorType& allocator;
  const GidMapping* mapping;
  std::string& reason;
  uint64_t total = 0;
  std::vector<uint32_t> scratch{};
};

// The cells of a layer's or a chunk's "data", rewritten in the document when
// there is a mapping.
bool Cells(Value& holder, std::string_view encoding, Compression compression, size_t cells, uint32_t* out, Walk& w) {
  auto found = holder.FindMember("data");
  if (found == holder.MemberEnd()) {
    w.reason = "no data";
    return false;
  }
  Value& data = found->value;
  if (encoding == "csv" && data.IsArray()) {
    if (data.Size() != cells) {
      w.reason = "its data has " + std::to_string(data.Size()) + " cells where its width x height is " +
                 std::to_string(cells);
      return false;
    }
    for (size_t k = 0; k < cells; ++k) {
      Value& cell = data[static_cast<rapidjson::SizeType>(k)];
      if (!cell.IsUint()) {
        w.reason = "its data has a cell that is not a gid of 32 bits";
        return false;
      }
      out[k] = cell.GetUint();
      if (w.mapping) {
        out[k] = (*w.mapping)(out[k]);
        cell.SetUint(out[k]);
      }
    }
    return true;
  }
  if (encoding == "base64" && data.IsString()) {
    const std::string_view text(data.GetString(), data.GetStringLength());
    if (!CellsFromBase64(text, compression, cells, out, w.reason)) return false;
    if (w.mapping) {
      for (size_t k = 0; k < cells; ++k) out[k] = (*w.mapping)(out[k]);
      const std::string next = Base64With(text, compression, out, cells);
      data.SetString(next.data(), static_cast<rapidjson::SizeType>(next.size()), w.allocator);
    }
    return true;
  }
  w.reason = encoding == "csv" || encoding == "base64" ? "its data does not fit its encoding " + Shown(encoding)
                                                       : "unknown encoding " + Shown(encoding);
  return false;
}

bool ReadChunks(Value& chunks, std::string_view encoding, Compression compression, Layer& layer, Walk& w) {
  if (!chunks.IsArray()) {
    w.reason = "its chunks are not a list";
    return false;
  }
  std::vector<Rect> rects;
  for (Value& chunk : chunks.GetArray()) {
    Rect r;
    if (!IntOf(chunk, "x", r.x) || !IntOf(chunk, "y", r.y)) {
      w.reason = "a chunk without a place of whole numbers";
      return false;
    }
    if (!SideOf(chunk, "width", "a chunk's width", r.width, w.reason) ||
        !SideOf(chunk, "height", "a chunk's height", r.height, w.reason) ||
        !CountCells(w.total, uint64_t{r.width} * r.height, w.reason))
      return false;
    rects.push_back(r);
  }
  if (!ChunkBounds(rects, layer.bounds, w.reason) ||
      !CountCells(w.total, uint64_t{layer.bounds.width} * layer.bounds.height, w.reason))
    return false;
  layer.gids.assign(size_t{layer.bounds.width} * layer.bounds.height, 0);
  size_t k = 0;
  for (Value& chunk : chunks.GetArray()) {
    const Rect& r = rects[k++];
    w.scratch.resize(size_t{r.width} * r.height);
    if (!Cells(chunk, encoding, compression, w.scratch.size(), w.scratch.data(), w)) return false;
    for (uint32_t row = 0; row < r.height; ++row)
      std::copy_n(w.scratch.data() + size_t{row} * r.width, r.width,
                  layer.gids.data() + size_t{static_cast<uint32_t>(r.y - layer.bounds.y) + row} * layer.bounds.width +
                      static_cast<uint32_t>(r.x - layer.bounds.x));
  }
  return true;
}

bool ReadLayer(Value& node, Walk& w) {
  Layer layer;
  layer.name = StringOf(node, "name");
  const std::string encoding = StringOf(node, "encoding", "csv");
  Compression compression{};
  bool ok = CompressionNamed(StringOf(node, "compression"), compression, w.reason);
  if (ok && w.map.infinite) {
    auto chunks = node.FindMember("chunks");
    ok = chunks != node.MemberEnd() ? ReadChunks(chunks->value, encoding, compression, layer, w)
                                    : (w.reason = "no chunks", false);
  } else if (ok) {
    layer.bounds.width = w.map.width;
    layer.bounds.height = w.map.height;
    ok = (!Member(node, "width") || SideOf(node, "width", "its width", layer.bounds.width, w.reason)) &&
         (!Member(node, "height") || SideOf(node, "height", "its height", layer.bounds.height, w.reason)) &&
         CountCells(w.total, uint64_t{layer.bounds.width} * layer.bounds.height, w.reason);
    if (ok) {
      layer.gids.resize(size_t{layer.bounds.width} * layer.bounds.height);
      ok = Cells(node, encoding, compression, layer.gids.size(), layer.gids.data(), w);
    }
  }
  if (!ok) {
    w.reason = "layer " + Shown(layer.name) + ": " + w.reason;
    return false;
  }
  w.map.layers.push_back(std::move(layer));
  return true;
}

bool WalkLayers(Value& parent, int depth, Walk& w) {
  if (depth > kMaxDepth) {
    w.reason = "groups nested deeper than " + std::to_string(kMaxDepth);
    return false;
  }
  auto layers = parent.FindMember("layers");
  if (layers == parent.MemberEnd()) return true;
  if (!layers->value.IsArray()) {
    w.reason = "its layers are not a list";
    return false;
  }
  for (Value& node : layers->value.GetArray()) {
    const std::string type = StringOf(node, "type");
    if (type == "tilelayer" && !ReadLayer(node, w)) return false;
    if (type == "group" && !WalkLayers(node, depth + 1, w)) return false;
  }
  return true;
}

// Paths relative to the map, given anew relative to the copy's folder.
void RebasePaths(Value& root, const std::string& from, const std::string& to,
                 rapidjson::Document::AllocatorType& allocator) {
  std::vector<Value*> pending{&root};
  while (!pending.empty()) {
    Value& v = *pending.back();
    pending.pop_back();
    if (v.IsArray()) {
      for (Value& item : v.GetArray()) pending.push_back(&item);
      continue;
    }
    if (!v.IsObject()) continue;
    const bool file = StringOf(v, "type") == "file" && Member(v, "propertytype") == nullptr &&
                      Member(v, "value") != nullptr;
    for (auto& m : v.GetObject()) {
      const std::string_view key(m.name.GetString(), m.name.GetStringLength());
      const bool path = key == "source" || key == "image" || key == "template" || (file && key == "value");
      if (path && m.value.IsString()) {
        const std::string next = Rebased(m.value.GetString(), from, to);
        m.value.SetString(next.data(), static_cast<rapidjson::SizeType>(next.size()), allocator);
      } else if (m.value.IsObject() || m.value.IsArray()) {
        pending.push_back(&m.value);
      }
    }
  }
}

}  // namespace

bool ReadTsj(const std::string& path, Tileset& tileset, std::string& reason) {
  std::string bytes;
  rapidjson::Document doc;
  if (!ReadWhole(path, bytes, reason) || !ParseJson(bytes, doc, reason)) return false;
  if (Member(doc, "type") && StringOf(doc, "type") != "tileset") {
    reason = "not a Tiled tileset";
    return false;
  }
  return TilesetFromJson(doc, tileset, reason);
}

bool ReadTmj(const std::string& path, Map& map, std::string& reason, const GidMapping* mapping,
             const std::string* outPath, std::string* out) {
  std::string bytes;
  rapidjson::Document doc;
  if (!ReadWhole(path, bytes, reason) || !ParseJson(bytes, doc, reason)) return false;
  bytes = std::string();
  if (StringOf(doc, "type", "map") != "map") {
    reason = "not a Tiled map";
    return false;
  }
  map.format = Format::Tmj;
  const std::string orientation = StringOf(doc, "orientation", "orthogonal");
  if (orientation != "orthogonal") {
    reason = "its orientation is " + Shown(orientation) + ", where only orthogonal maps are read";
    return false;
  }
  const Value* infinite = Member(doc, "infinite");
  if (infinite && !infinite->IsBool()) {
    reason = "infinite is not true or false";
    return false;
  }
  map.infinite = infinite && infinite->GetBool();
  if (!SideOf(doc, "width", "its width", map.width, reason) ||
      !SideOf(doc, "height", "its height", map.height, reason))
    return false;
  const std::string folder = FolderOf(path);
  if (const Value* tilesets = Member(doc, "tilesets"); tilesets && tilesets->IsArray()) {
    for (const Value& node : tilesets->GetArray()) {
      Tileset tileset;
      int32_t firstgid = 0;
      if (!IntOf(node, "firstgid", firstgid) || firstgid < 1) {
        reason = "a tileset's firstgid is not a gid";
        return false;
      }
      tileset.source = StringOf(node, "source");
      const bool ok = tileset.source.empty() ? TilesetFromJson(node, tileset, reason)
                                             : ReadTileset(Resolved(folder, tileset.source), tileset, reason);
      if (!ok) {
        if (!tileset.source.empty()) reason = "tileset " + Shown(tileset.source) + ": " + reason;
        return false;
      }
      tileset.firstgid = static_cast<uint32_t>(firstgid);
      map.tilesets.push_back(std::move(tileset));
    }
  }
  Walk walk{map, doc.GetAllocator(), mapping, reason};
  if (!WalkLayers(doc, 0, walk)) return false;
  if (out) {
    if (outPath) RebasePaths(doc, folder, FolderOf(*outPath), doc.GetAllocator());
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.SetIndent(' ', 1);
    writer.SetFormatOptions(rapidjson::kFormatSingleLineArray);
    doc.Accept(writer);
    out->assign(buffer.GetString(), buffer.GetSize());
    *out += '\n';
  }
  return true;
}

}  // namespace tiledmap::detail
