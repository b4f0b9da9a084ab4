#include "tiledmap/map.h"

namespace tiledmap {

bool Load(const std::string&, const std::string&, Map& map, std::string& reason) {
  map = Map{};
  reason = "not read yet";
  return false;
}

bool Rewrite(const std::string&, const std::string&, const GidMapping&, std::string& bytes,
             std::string& reason) {
  bytes.clear();
  reason = "not written yet";
  return false;
}

}  // namespace tiledmap
