// The level's check as text: the report for a person, the lines for
// scripts, and the gates of --fail-on over the pairs and twins it uses.
#pragma once

#include <string>

#include "tilecheck/level.h"
#include "tilecheck/report.h"

namespace levelreport {

std::string Report(const std::string& mapName, const std::string& setName, const tiledmap::Map& map,
                   const level::Findings& findings);
// One line a pair as for a set, A, B, right|below, score, then A's and B's
// arrangements, the count, and the first cell's x, y and layer.
std::string PairLines(const tiledmap::Map& map, const level::Findings& findings);
// One line a twin: A, B, the commands, Tiled's flips (h, v, d or -), and the
// twin's count, x, y and layer.
std::string TwinLines(const tiledmap::Map& map, const level::Findings& findings);
// The line of a copy written with the twins replaced.
std::string Replaced(const std::string& outName, const level::Findings& findings);

std::string Failure(const tiledmap::Map& map, const level::Findings& findings, const report::FailOn& failOn);

}  // namespace levelreport
