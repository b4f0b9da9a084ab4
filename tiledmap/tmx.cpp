// Tiled's XML: the .tmx map and the .tsx tileset, read with pugixml; the
// same walk rewrites a map's cells in place and saves the document back.
#include "tiledmap/internal.h"

#include <pugixml.hpp>

#include <cstring>

namespace tiledmap::detail {

namespace {

// A DOCTYPE is parsed only to be refused (pugixml never expands one, but a
// map that has one is not Tiled's: it hides entities or outside references).
// For a copy everything of the document is kept, its white space too, so
// that the copy is the same document; a read alone keeps no white space,
// half the nodes of a layer of <tile> rows.
constexpr unsigned kParse = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol | pugi::parse_pi |
                            pugi::parse_comments | pugi::parse_declaration | pugi::parse_doctype;
// Counts nested groups, not XML elements: the map is depth 0, so 64 groups inside one another pass
// and a 65th is refused.
constexpr int kMaxDepth = 64;

// Parsed in the file's own bytes, which the document then points into: no
// second copy of a large map.
bool ParseXml(std::string& bytes, pugi::xml_document& doc, std::string& reason, bool whole = false) {
  // Parsing in place alters the bytes, and names and values stay pointers into them, so the string
  // must stay unmoved and unchanged while the document is in use.
  const pugi::xml_parse_result result = doc.load_buffer_inplace(
      bytes.data(), bytes.size(), whole ? kParse | pugi::parse_ws_pcdata : kParse, pugi::encoding_utf8);
  if (!result) {
    reason = std::string("not well-formed XML (") + result.description() + " at offset " +
             std::to_string(result.offset) + ")";
    return false;
  }
  // A DOCTYPE can stand only at the top level, so the document's own children are all that need
  // looking at.
  for (const pugi::xml_node node : doc.children()) {
    if (node.type() == pugi::node_doctype) {
      reason = "a DOCTYPE, which no Tiled file has";
      return false;
    }
  }
  return true;
}

// Digits only, without sign or spaces; on failure gid is left alone.
bool ParseGid(std::string_view text, uint32_t& gid) {
  // Ten digits are enough for 4294967295, and even 9999999999 fits the 64-bit sum, so it cannot
  // wrap before the range test below.
  if (text.empty() || text.size() > 10) return false;
  uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > 0xffffffffu) return false;
  gid = static_cast<uint32_t>(value);
  return true;
}

// Serves the root of a .tsx and a tileset embedded in a map. In pugixml a missing child or
// attribute is a null handle whose value is empty text, so a tileset without an image gets an
// empty image name.
bool TilesetFromXml(pugi::xml_node node, Tileset& tileset, std::string& reason) {
  tileset.name = node.attribute("name").value();
  const pugi::xml_node image = node.child("image");
  tileset.image = image.attribute("source").value();
  tileset.imageStem = StemOf(tileset.image);
  const pugi::xml_attribute count = node.attribute("tilecount");
  int32_t value = 0;
  // Only a tilecount that is present can be wrong; without one the count is worked out below or
  // stays 0.
  if (count && (!ParseInt(count.value(), value) || value < 0)) {
    reason = "tileset " + Shown(tileset.name) + " has a tilecount " + Shown(count.value());
    return false;
  }
  if (!count && image) {
    // Files older than the attribute: the tiles that the sheet holds.
    int32_t tw = 0, th = 0, iw = 0, ih = 0, spacing = 0, margin = 0;
    ParseInt(node.attribute("spacing").as_string("0"), spacing);
    ParseInt(node.attribute("margin").as_string("0"), margin);
    if (ParseInt(node.attribute("tilewidth").value(), tw) && ParseInt(node.attribute("tileheight").value(), th) &&
        ParseInt(image.attribute("width").value(), iw) && ParseInt(image.attribute("height").value(), ih) &&
        tw > 0 && th > 0 && spacing >= 0 && margin >= 0) {
      // The last column has no spacing after it, so one spacing is added before dividing. A sheet
      // 265 wide with margin 1, spacing 1 and tiles of 32 gives (265 - 2 + 1) / 33 = 8 columns. A
      // sheet narrower than its margins gives 0, not a negative count.
      const int64_t columns = std::max<int64_t>(0, (int64_t{iw} - 2 * margin + spacing) / (tw + spacing));
      const int64_t rows = std::max<int64_t>(0, (int64_t{ih} - 2 * margin + spacing) / (th + spacing));
      // The product is capped because value is a signed 32-bit number.
      value = static_cast<int32_t>(std::min<int64_t>(columns * rows, INT32_MAX));
    }
  }
  tileset.tilecount = static_cast<uint32_t>(value);
  return true;
}

// One text of an element: its text and CDATA children together.
std::string TextOf(pugi::xml_node holder) {
  // Comments are parsed as nodes, so one in the midst of the data splits its text: "1,2" and ",3"
  // come back as "1,2,3".
  std::string text;
  for (const pugi::xml_node node : holder.children())
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) text += node.value();
  return text;
}

// Puts the text in the first text or CDATA node, which keeps its kind, and removes the others,
// whose content TextOf had already joined in. Comments and elements stay.
void SetText(pugi::xml_node holder, const std::string& text) {
  pugi::xml_node first;
  for (pugi::xml_node node = holder.first_child(); node;) {
    // Fetched before the removal, which destroys the node and its link to the next.
    const pugi::xml_node next = node.next_sibling();
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
      if (first) holder.remove_child(node);
      else first = node;
    }
    node = next;
  }
  // A holder without any text gets a new text node.
  if (!first) first = holder.append_child(pugi::node_pcdata);
  first.set_value(text.c_str());
}

// Unlike the JSON walk it gathers no replacements, since new cells go straight into the document.
// The total and the scratch buffer pass from one layer to the next.
struct Walk {
  Map& map;
  const GidMapping* mapping;
  std::string& reason;
  uint64_t total = 0;
  std::vector<uint32_t> scratch{};
};

// The cells of a <data> or a <chunk> in the data's encoding; rewritten in
// the document when there is a mapping.
bool Cells(pugi::xml_node holder, std::string_view encoding, Compression compression, size_t cells,
           uint32_t* out, Walk& w) {
  // Without an encoding, each cell is a tile element of its own.
  if (encoding.empty()) {
    size_t got = 0;
    for (pugi::xml_node tile : holder.children()) {
      // White space, present when a copy is to be made, and comments are no cells.
      if (tile.type() != pugi::node_element) continue;
      if (std::strcmp(tile.name(), "tile") != 0) {
        w.reason = "its data has an element " + Shown(std::string(tile.name()).substr(0, 40)) + " among its tiles";
        return false;
      }
      // Tested before the store, as out has room for just this many cells.
      if (got == cells) {
        w.reason = MoreCellsReason(cells);
        return false;
      }
      uint32_t gid = 0;
      pugi::xml_attribute attribute = tile.attribute("gid");
      // A tile without a gid is an empty cell and counts as 0; one with a gid has to hold a valid
      // number.
      if (attribute && !ParseGid(attribute.value(), gid)) {
        w.reason = "a tile's gid " + Shown(attribute.value()) + " is not a number of 32 bits";
        return false;
      }
      out[got] = gid;
      // The document changes as the tiles go by, before their count is known. A later failure
      // leaves it half rewritten, but ReadTmx then returns before it prints anything.
      if (w.mapping) {
        const uint32_t next = (*w.mapping)(gid);
        // Gid 0 is written as a tile without the attribute. A tile that had none gets one when its
        // new gid is not 0.
        if (next == 0) tile.remove_attribute("gid");
        else (attribute ? attribute : tile.append_attribute("gid")).set_value(next);
        out[got] = next;
      }
      ++got;
    }
    if (got != cells) {
      w.reason = CellCountReason(got, cells);
      return false;
    }
    return true;
  }
  // A copy of its own, because the old text is still needed to build the new one that SetText puts
  // in its place.
  const std::string text = TextOf(holder);
  if (encoding == "csv") {
    if (!CellsFromCsv(text, cells, out, w.reason)) return false;
    if (w.mapping) {
      // Runs only after the whole text has been read and its count accepted, so the mapping never
      // sees a partial layer.
      for (size_t k = 0; k < cells; ++k) out[k] = (*w.mapping)(out[k]);
      SetText(holder, CsvWith(text, out));
    }
    return true;
  }
  if (encoding == "base64") {
    if (!CellsFromBase64(text, compression, cells, out, w.reason)) return false;
    if (w.mapping) {
      for (size_t k = 0; k < cells; ++k) out[k] = (*w.mapping)(out[k]);
      // The new cells are packed with the same compression that the old ones had.
      SetText(holder, Base64With(text, compression, out, cells));
    }
    return true;
  }
  w.reason = "unknown encoding " + Shown(encoding);
  return false;
}

// A layer's or a chunk's numbers: its attributes.
struct Fields {
  static bool Has(pugi::xml_node node, const char* name) { return bool(node.attribute(name)); }
  static bool Int(pugi::xml_node node, const char* name, int32_t& value) {
    return ParseInt(node.attribute(name).value(), value);
  }
  static bool Side(pugi::xml_node node, const char* name, const char* what, uint32_t& side, std::string& reason) {
    return ParseSide(node.attribute(name).value(), what, side, reason);
  }
};

bool ReadLayer(pugi::xml_node node, Walk& w) {
  Layer layer;
  layer.name = node.attribute("name").value();
  const std::string prefix = "layer " + Shown(layer.name) + ": ";
  const pugi::xml_node data = node.child("data");
  // A null node answers with an empty attribute, so this may come before the test that data
  // exists.
  const std::string encoding = data.attribute("encoding").value();
  Compression compression{};
  if (!data) {
    w.reason = prefix + "no data";
    return false;
  }
  if (!CompressionNamed(data.attribute("compression").value(), compression, w.reason)) {
    w.reason = prefix + w.reason;
    return false;
  }
  // For a finite map the numbers come from the layer element and the cells from its data child.
  // For an infinite one each chunk has both, while the encoding and compression still come from
  // data.
  const bool ok =
      w.map.infinite
          ? ReadChunkGrid<Fields>(data.children("chunk"), layer, w.total, w.scratch, w.reason,
                                  [&](pugi::xml_node chunk, size_t cells, uint32_t* out) {
                                    return Cells(chunk, encoding, compression, cells, out, w);
                                  })
          : ReadGrid<Fields>(node, w.map, layer, w.total, w.reason, [&](size_t cells, uint32_t* out) {
              return Cells(data, encoding, compression, cells, out, w);
            });
  if (!ok) {
    w.reason = prefix + w.reason;
    return false;
  }
  // Added only once it is complete, so a layer that failed is not in the map.
  w.map.layers.push_back(std::move(layer));
  return true;
}

// Goes through the children in document order and flattens groups: their layers join the same
// list, and the group leaves no entry.
bool WalkLayers(pugi::xml_node parent, int depth, Walk& w) {
  if (depth > kMaxDepth) {
    w.reason = "groups nested deeper than " + std::to_string(kMaxDepth);
    return false;
  }
  for (const pugi::xml_node node : parent.children()) {
    const std::string_view name = node.name();
    // Elements other than layer and group are passed over, so object and image layers cause no
    // error.
    if (name == "layer" && !ReadLayer(node, w)) return false;
    if (name == "group" && !WalkLayers(node, depth + 1, w)) return false;
  }
  return true;
}

// Paths relative to the map, given anew relative to the copy's folder.
void RebasePaths(pugi::xml_node node, const std::string& from, const std::string& to) {
  // Visits node and all below it, parents before children. Text and comment nodes have an empty
  // name, so they match nothing here.
  for (pugi::xml_node element = node; element;) {
    const std::string_view name = element.name();
    pugi::xml_attribute path;
    // Which attribute holds a path depends on the element; a property's value is one only when its
    // type is "file".
    if (name == "tileset" || name == "image") path = element.attribute("source");
    else if (name == "object" || name == "template") path = element.attribute("template");
    else if (name == "property" && std::string_view(element.attribute("type").value()) == "file")
      path = element.attribute("value");
    // An empty path names no file and is left as it is.
    if (path && *path.value()) path.set_value(Rebased(path.value(), from, to).c_str());
    // Walked without recursion, however deep the document.
    if (element.first_child()) {
      element = element.first_child();
      continue;
    }
    while (element != node && !element.next_sibling()) element = element.parent();
    // The climb ends at the starting node, so its siblings are not visited.
    if (element == node) break;
    element = element.next_sibling();
  }
}

// pugixml hands its output over in pieces, which are appended to a string the caller owns.
struct StringWriter : pugi::xml_writer {
  std::string& out;
  explicit StringWriter(std::string& o) : out(o) {}
  void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

}  // namespace

bool ReadTsx(const std::string& path, Tileset& tileset, std::string& reason) {
  // Declared before the document, so it is destroyed after it: the document points into these
  // bytes.
  std::string bytes;
  pugi::xml_document doc;
  if (!ReadWhole(path, bytes, reason) || !ParseXml(bytes, doc, reason)) return false;
  const pugi::xml_node root = doc.document_element();
  // An empty document has a null root with an empty name, so it is refused here too.
  if (std::strcmp(root.name(), "tileset") != 0) {
    reason = "not a Tiled tileset";
    return false;
  }
  return TilesetFromXml(root, tileset, reason);
}

// A null mapping keeps the cells, and a null out means that no copy is made. After a failure the
// map may already hold tilesets and layers.
bool ReadTmx(const std::string& path, Map& map, std::string& reason, const GidMapping* mapping,
             const std::string* outPath, std::string* out) {
  std::string bytes;
  pugi::xml_document doc;
  // Only a copy needs the white space, so out decides how the file is parsed.
  if (!ReadWhole(path, bytes, reason) || !ParseXml(bytes, doc, reason, out != nullptr)) return false;
  const pugi::xml_node root = doc.document_element();
  if (std::strcmp(root.name(), "map") != 0) {
    reason = "not a Tiled map";
    return false;
  }
  map.format = Format::Tmx;
  if (!Orthogonal(root.attribute("orientation").as_string("orthogonal"), reason)) return false;
  const std::string_view infinite = root.attribute("infinite").as_string("0");
  // Only 0 and 1 are accepted, and an absent attribute counts as 0.
  if (infinite != "0" && infinite != "1") {
    reason = "infinite is " + Shown(infinite);
    return false;
  }
  map.infinite = infinite == "1";
  if (!ParseSide(root.attribute("width").value(), "its width", map.width, reason) ||
      !ParseSide(root.attribute("height").value(), "its height", map.height, reason))
    return false;
  const std::string folder = FolderOf(path);
  for (const pugi::xml_node node : root.children("tileset")) {
    Tileset tileset;
    int32_t firstgid = 0;
    if (!ParseInt(node.attribute("firstgid").value(), firstgid) || firstgid < 1) {
      reason = "a tileset's firstgid " + Shown(node.attribute("firstgid").value());
      return false;
    }
    tileset.source = node.attribute("source").value();
    // A source names a separate file, found from the map's folder; without one the tileset is
    // described in this element.
    if (!(tileset.source.empty() ? TilesetFromXml(node, tileset, reason) : SourcedTileset(folder, tileset, reason)))
      return false;
    tileset.firstgid = static_cast<uint32_t>(firstgid);
    map.tilesets.push_back(std::move(tileset));
  }
  Walk walk{map, mapping, reason};
  if (!WalkLayers(root, 0, walk)) return false;
  if (out) {
    // Without an outPath the paths stay as they are written.
    if (outPath) RebasePaths(root, folder, FolderOf(*outPath));
    // pugixml keeps no white space between the document's own nodes: each
    // goes on a line of its own, as Tiled writes them.
    StringWriter writer(*out);
    for (const pugi::xml_node node : doc.children()) {
      // The raw format adds no line breaks or indents, because the white space kept from the file
      // is printed as nodes. The file's own XML declaration is one of the nodes printed here.
      node.print(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
      *out += '\n';
    }
  }
  return true;
}

}  // namespace tiledmap::detail
