/*
 * Turns a level's findings into text and leaves the printing to the caller. The report for a
 * person sorts the pairs by score, while the tab-separated lines and the failure line keep the
 * order of the findings. Layer names pass through level::Named or level::LayerName, which make
 * them printable; the map, set and output names are put in as given, so the caller must have made
 * them printable.
 */
#include "tilecheck/levelreport.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>

#include "tilecheck/flips.h"

namespace levelreport {

namespace {

using level::Arrangements;
using level::Findings;
using tilecheck::Shows;

// A placement holds both numbers: 43 is 5 * 8 + 3, tile 5 in arrangement 3. NoTile must not reach
// these helpers, and the findings' pairs never hold it.
std::string TileName(int placement) { return std::to_string(placement / Arrangements); }
const char* ArrangementName(int placement) { return tilecheck::Arrangements()[placement % Arrangements].name; }
std::string Number(std::uint64_t n) { return std::to_string(n); }

// What an arrangement does to a tile, as the twins' sentence says it.
constexpr std::array<const char*, Arrangements> Done = {
    "as it is", "rotated", "rotated twice", "rotated three times", "mirrored", "flipped", "rotated and mirrored",
    "rotated and flipped",
};

// The letters keep the order h, v, d whatever the flips: 5 is horizontal and diagonal, "hd". No
// flip gives "-", so that the field is never empty for a script.
std::string FlipLetters(flips::Flips f) {
    std::string letters;
    if (f & flips::Horizontal) letters += 'h';
    if (f & flips::Vertical) letters += 'v';
    if (f & flips::Diagonal) letters += 'd';
    return letters.empty() ? "-" : letters;
}

// The star is judged on the same hundredths that are printed, so the two cannot disagree. A space
// stands in for a missing star to keep the digits aligned.
std::string Marked(const tilecheck::Exact& score) {
    const int h = score.Hundredths();
    return tilecheck::ScoreText(h) + (h >= Shows ? "*" : " ");
}

std::string Cells(std::uint64_t n) { return Number(n) + (n == 1 ? " cell" : " cells"); }

std::string TileList(const std::vector<int>& tiles) {
    std::string list;
    for (int t : tiles) list += (list.empty() ? "" : " ") + std::to_string(t);
    return list.empty() ? "none" : list;
}

std::string Placement(int p) { return TileName(p) + " " + ArrangementName(p); }

}  // namespace

std::string Report(const std::string& mapName, const std::string& setName, const tiledmap::Map& map,
                   const Findings& f) {
    // An infinite map is told by its bounds with the last cell included: x from -16 with a width
    // of 32 runs to 15. The sum is made in signed 64 bits so that a negative corner comes out
    // right.
    std::string out = mapName + ": ";
    if (map.infinite)
        out += "infinite, cells from (" + std::to_string(map.bounds.x) + "," + std::to_string(map.bounds.y) +
               ") to (" + std::to_string(static_cast<std::int64_t>(map.bounds.x) + map.bounds.width - 1) + "," +
               std::to_string(static_cast<std::int64_t>(map.bounds.y) + map.bounds.height - 1) + ")";
    else
        out += std::to_string(map.width) + "x" + std::to_string(map.height) + " cells";
    out += ", " + Number(map.layers.size()) + (map.layers.size() == 1 ? " layer" : " layers") + "; " +
           Cells(f.cells) + " of " + setName + "\n";

    std::string used;
    std::vector<int> unused;
    for (int t = 0; t < level::TileCount; ++t) {
        // Uses count every cell with a tile of the set, even a tile of colour 0 alone, which takes
        // part in no pair. A tile can thus be listed as used and appear nowhere in the table.
        if (f.uses[t] == 0)
            unused.push_back(t);
        else
            used += (used.empty() ? "" : ", ") + std::to_string(t) + " (" + Number(f.uses[t]) + ")";
    }
    out += "tiles used (cells): " + (used.empty() ? std::string("none") : used) + "\n";
    out += "tiles never used: " + TileList(unused) + "\n";
    if (f.pairs.empty() && f.twins.empty()) return out + "no tiles side by side\n";

    out += "seam score: 0.00 where nothing stands out, 1.00 or more where the seam shows (marked *)\n\n";
    out += "tile arranged          beside it                  side    score    times  first cell\n";
    // Those that show first: the highest scores first, of equal scores the
    // one met first.
    std::vector<const level::Pair*> order;
    for (const auto& pair : f.pairs) order.push_back(&pair);
    // Compares the fractions by cross multiplication, so that no rounding decides: 1/3 goes before
    // 33/100 because 100 > 99. This needs positive denominators.
    std::stable_sort(order.begin(), order.end(), [](const level::Pair* x, const level::Pair* y) {
        return static_cast<std::int64_t>(x->score.num) * y->score.den >
               static_cast<std::int64_t>(y->score.num) * x->score.den;
    });
    std::uint64_t showing = 0, places = 0;
    for (const level::Pair* pair : order) {
        // Holds only numbers and fixed names, so a fixed buffer will do. The cell's name is added
        // outside it, since a layer's name can have any length.
        char row[160];
        std::snprintf(row, sizeof row, "%4d %-20s %4d %-20s  %-5s %7s %8" PRIu64 "  ", pair->a / Arrangements,
                      ArrangementName(pair->a), pair->b / Arrangements, ArrangementName(pair->b),
                      tilecheck::SideName(pair->side), Marked(pair->score).c_str(), pair->count);
        out += row + level::Named(map, pair->first) + "\n";
        // Counts pairs and places apart: two showing pairs met 3 and 5 times are 2 pairs in 8
        // places.
        if (pair->score.Hundredths() >= Shows) {
            ++showing;
            places += pair->count;
        }
    }
    out += "\nseams that show: " + Number(showing) + " of the " + Number(f.pairs.size()) + " pairs, in " +
           Number(places) + (places == 1 ? " place\n" : " places\n");
    if (f.twins.empty()) return out + "twins among the tiles used: none\n";
    out += "twins among the tiles used:\n";
    for (const level::Twin& twin : f.twins) {
        // Flips of 0 mean a plain repeat, and the sentence then names the tile alone. Done is
        // indexed by the same arrangement, so its phrases must keep the order of
        // tilecheck::Arrangements().
        const flips::Flips flipped = flips::FlipsOf(twin.arrangement);
        const std::string tile = "tile " + std::to_string(twin.tile);
        out += "tile " + std::to_string(twin.twin) + " is " + tile + " " + Done[twin.arrangement] + ": with " +
               (flipped == 0 ? tile : std::string(flips::Named(flipped)) + " on " + tile) + " in its " +
               Cells(twin.count) + ", tile " + std::to_string(twin.twin) + "'s slot is free\n";
    }
    return out;
}

// The score goes without its star so that the field stays a number, and the layer is named even
// when the map has just one. No pairs give an empty string.
std::string PairLines(const tiledmap::Map& map, const Findings& f) {
    std::string out;
    for (const auto& pair : f.pairs)
        out += TileName(pair.a) + '\t' + TileName(pair.b) + '\t' + tilecheck::SideName(pair.side) + '\t' +
               tilecheck::ScoreText(pair.score.Hundredths()) + '\t' + ArrangementName(pair.a) + '\t' +
               ArrangementName(pair.b) + '\t' + Number(pair.count) + '\t' +
               std::to_string(pair.first.x) + '\t' + std::to_string(pair.first.y) + '\t' +
               level::LayerName(map, pair.first) + '\n';
    return out;
}

std::string TwinLines(const tiledmap::Map& map, const Findings& f) {
    std::string out;
    for (const auto& twin : f.twins)
        out += std::to_string(twin.tile) + '\t' + std::to_string(twin.twin) + '\t' +
               tilecheck::Arrangements()[twin.arrangement].name + '\t' +
               FlipLetters(flips::FlipsOf(twin.arrangement)) + '\t' + Number(twin.count) + '\t' +
               std::to_string(twin.first.x) + '\t' + std::to_string(twin.first.y) + '\t' +
               level::LayerName(map, twin.first) + '\n';
    return out;
}

// The free slots are the tiles that were never used plus the twins just replaced, in rising order:
// with 18 and 19 unused and 7 a twin of 2, the line says "(7)" and then "7 18 19".
std::string Replaced(const std::string& outName, const Findings& f) {
    std::vector<int> freed, free;
    std::array<bool, level::TileCount> replaced{};
    for (const auto& twin : f.twins) {
        replaced[twin.twin] = true;
        freed.push_back(twin.twin);
    }
    for (int t = 0; t < level::TileCount; ++t)
        if (f.uses[t] == 0 || replaced[t]) free.push_back(t);
    return outName + ": written with the twins replaced (" + TileList(freed) + "); slots free now: " +
           TileList(free) + "\n";
}

// An empty result means that the gates pass, and the caller relies on it. Twins are not cut short
// like the seams, because a tile is listed as a twin at most once and the set bounds the list.
std::string Failure(const tiledmap::Map& map, const Findings& f, const report::FailOn& failOn) {
    // The line stays one line whatever the level: the first few of each.
    constexpr int Named = 8;
    std::string seams, twins;
    int over = 0;
    for (const auto& pair : f.pairs) {
        // The limit is the caller's own, not Shows, so a seam marked in the report and one that
        // fails the gate can differ.
        if (!failOn.seams || !tilecheck::Above(pair.score, failOn.above)) continue;
        // Counts every seam over the limit but spells out the first 8: of 11, the line ends in
        // "and 3 more".
        if (over++ < Named)
            seams += (seams.empty() ? "" : ", ") + Placement(pair.a) + " | " + Placement(pair.b) + " " +
                     tilecheck::SideName(pair.side) + " " + tilecheck::ScoreText(pair.score.Hundredths()) + " at " +
                     level::Named(map, pair.first);
    }
    if (over > Named) seams += " and " + std::to_string(over - Named) + " more";
    if (failOn.twins)
        for (const auto& twin : f.twins)
            twins += (twins.empty() ? "" : ", ") + std::to_string(twin.tile) + " and " + std::to_string(twin.twin);
    std::string why;
    if (!seams.empty()) why = "seams above " + failOn.above.Text() + ": " + seams;
    if (!twins.empty()) why += (why.empty() ? "" : "; ") + ("twins in use: " + twins);
    return why;
}

}  // namespace levelreport
