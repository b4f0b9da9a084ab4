// A JSON document written out again as the map's copy, laid out as Tiled
// lays out its own: one member a line, lists of numbers on one line.
#include "tiledmap/json.h"

#include <charconv>

namespace tiledmap::detail {

// Writes a parsed document back as JSON text, recursing through Value, Array and Object. A Role
// passed down says where in the map a value stands, so that only cell data the reader visited is
// exchanged for the next prepared replacement. File paths are moved to the copy's folder on the
// way, and everything else is written from the parsed values. Quoted serves the reader too, for
// base64 replacements.
std::string Quoted(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const unsigned char c : text) {
    if (c == '"' || c == '\\') out += '\\', out += static_cast<char>(c);
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c == '\r') out += "\\r";
    else if (c < 0x20) out += "\\u00", out += kHex[c >> 4], out += kHex[c & 15];
    else out += static_cast<char>(c);
  }
  return out + "\"";
}

namespace {

// One Writer serves one document: next only moves forward, so members have to be written in
// document order.
struct Writer {
  enum class Role { Plain, Holder /* the map or a group: its layers */, Layers, TileLayer, Chunks, Chunk };
  std::string& out;
  const std::vector<std::string>& replacements;
  bool infinite;
  const std::string& from;
  const std::string& to;
  size_t next = 0;

  static bool Scalar(element v) { return v.type() != Type::ARRAY && v.type() != Type::OBJECT; }

  void Indent(int depth) {
    out += '\n';
    out.append(static_cast<size_t>(depth), ' ');
  }

  // The unchecked getters rely on the switch having matched the type.
  void Value(element v, Role role, int depth) {
    switch (v.type()) {
      case Type::OBJECT: return Object(v.get_object().value_unsafe(), role, depth);
      case Type::ARRAY: return Array(v.get_array().value_unsafe(), role, depth);
      case Type::STRING: out += Quoted(v.get_string().value_unsafe()); return;
      case Type::INT64: out += std::to_string(v.get_int64().value_unsafe()); return;
      // Kept apart from INT64 so that integers above 9223372036854775807 keep their digits.
      case Type::UINT64: out += std::to_string(v.get_uint64().value_unsafe()); return;
      case Type::DOUBLE: {
        char text[32];
        // The shortest digits that read back as the same double, at most 24 characters, so 32
        // suffice. A 0.5 stays 0.5, while 1.0 becomes 1.
        const auto end = std::to_chars(text, text + sizeof text, v.get_double().value_unsafe()).ptr;
        out.append(text, end);
        return;
      }
      case Type::BOOL: out += v.get_bool().value_unsafe() ? "true" : "false"; return;
      case Type::NULL_VALUE: out += "null"; return;
    }
  }

  void Array(array list, Role role, int depth) {
    bool flat = true;
    // Looks through the whole list first, because one nested list or object puts each item on its
    // own line. An empty list counts as flat and gives [].
    for (const element item : list) flat = flat && Scalar(item);
    out += '[';
    bool first = true;
    for (const element item : list) {
      if (!first) out += flat ? ", " : ",";
      if (!flat) Indent(depth + 1);
      Role inner = Role::Plain;
      if (role == Role::Layers) {
        const std::string type = StringOf(item, "type");
        // The same types that WalkLayers acts on; a group becomes a Holder, so its own layers are
        // followed in turn.
        inner = type == "tilelayer" ? Role::TileLayer : type == "group" ? Role::Holder : Role::Plain;
      } else if (role == Role::Chunks) {
        inner = Role::Chunk;
      }
      Value(item, inner, depth + 1);
      first = false;
    }
    if (!flat && !first) Indent(depth);
    out += ']';
  }

  void Object(object o, Role role, int depth) {
    std::string type;
    // Looked up before the members are written, since "type" may stand after the "value" whose
    // meaning it decides.
    if (auto t = o.at_key("type"); !t.error()) {
      std::string_view s;
      if (!t.value_unsafe().get_string().get(s)) type = s;
    }
    bool layersSeen = false, dataSeen = false, chunksSeen = false;
    out += '{';
    bool first = true;
    for (const auto field : o) {
      out += first ? "" : ",";
      Indent(depth + 1);
      out += Quoted(field.key);
      out += ": ";
      first = false;
      const std::string_view key = field.key;
      // A finite map has its cells in the layer, an infinite one in the chunks. The test on
      // dataSeen keeps to the first of several members named data, so a repeated key uses up no
      // second replacement.
      const bool replaced = ((role == Role::TileLayer && !infinite) || role == Role::Chunk) && key == "data" && !dataSeen;
      dataSeen = dataSeen || key == "data";
      std::string_view text;
      // Without a mapping the list is empty, and the data is written as it was parsed.
      if (replaced && next < replacements.size()) {
        out += replacements[next++];
      } else if ((key == "source" || key == "image" || key == "template" || (key == "value" && type == "file")) &&
                 !field.value.get_string().get(text)) {
        out += Quoted(Rebased(std::string(text), from, to));
      } else if (role == Role::Holder && key == "layers" && !layersSeen) {
        Value(field.value, Role::Layers, depth + 1);
      } else if (role == Role::TileLayer && infinite && key == "chunks" && !chunksSeen) {
        Value(field.value, Role::Chunks, depth + 1);
      } else {
        Value(field.value, Role::Plain, depth + 1);
      }
      layersSeen = layersSeen || key == "layers";
      chunksSeen = chunksSeen || key == "chunks";
    }
    if (!first) Indent(depth);
    out += '}';
  }
};

}  // namespace

// The text is appended to out, which is not cleared first. The root starts as a Holder because the
// map holds layers just as a group does.
void WriteJson(element root, const std::vector<std::string>& replacements, bool infinite,
               const std::string& from, const std::string& to, std::string& out) {
  Writer writer{out, replacements, infinite, from, to};
  writer.Value(root, Writer::Role::Holder, 0);
  out += '\n';
}

}  // namespace tiledmap::detail
