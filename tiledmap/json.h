// What the JSON reader and writer share: simdjson's document, read as
// every reader of Tiled's format reads it.
#pragma once

#include "tiledmap/internal.h"

#include <simdjson.h>

namespace tiledmap::detail {

using simdjson::dom::array;
using simdjson::dom::element;
using simdjson::dom::object;
using Type = simdjson::dom::element_type;

// The first member of that name, as every reader of the format takes it.
inline bool Member(element node, const char* name, element& value) {
  object o;
  return !node.get_object().get(o) && !o.at_key(name).get(value);
}

inline std::string StringOf(element node, const char* name, const char* fallback = "") {
  element v;
  std::string_view text;
  return Member(node, name, v) && !v.get_string().get(text) ? std::string(text) : fallback;
}

// A string as JSON writes it.
std::string Quoted(std::string_view text);

// The document written out again: the data of each tile layer (or chunk)
// replaced by the next of replacements, in the order the read walk met them,
// and paths relative to the map's folder given relative to the copy's.
void WriteJson(element root, const std::vector<std::string>& replacements, bool infinite,
               const std::string& from, const std::string& to, std::string& out);

}  // namespace tiledmap::detail
