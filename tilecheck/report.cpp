/*
 * Turns the check's findings into text: a table for a person, tab-separated lines for scripts, and
 * the reason when a gate fails. Report walks the tiles in use once, writing a row for each while
 * it counts the seams that show, and puts the totals and twins after the table. ParseFailOn
 * gathers the gates from the command line, and Failure holds them against the findings afterwards.
 * Empty tiles are left out of the rows, the pairs and the seam gate.
 */
#include "tilecheck/report.h"

#include <cstdarg>
#include <cstdio>

namespace report {

namespace {

using tilecheck::Findings;
using tilecheck::ScoreText;
using tilecheck::Shows;
using tilecheck::Side;
using tileset::TileCount;

void Append(std::string& out, const char* format, ...) {
    char line[160];  // most lines; a longer one (a long set name) is written twice
    va_list args, again;
    va_start(args, format);
    // The first vsnprintf uses up args, so the copy for a second pass has to be taken before it.
    va_copy(again, args);
    const int length = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // vsnprintf returns the length the full text needs, without its terminating zero: 159
    // characters still fit in the buffer, 160 were cut and are written again.
    if (length < static_cast<int>(sizeof line)) {
        out.append(line, static_cast<std::size_t>(length));
    } else {
        const std::size_t at = out.size();
        out.resize(at + static_cast<std::size_t>(length) + 1);
        std::vsnprintf(out.data() + at, static_cast<std::size_t>(length) + 1, format, again);
        out.pop_back();  // the terminating zero
    }
    va_end(again);
}

// A score as the table shows it: a star after one that shows, a blank
// after one that does not, so that the columns stay in line.
std::string Marked(int score) { return ScoreText(score) + (score >= Shows ? "*" : " "); }

// Tile numbers, or -1 for both when no other tile is in use. With a single other tile, both name
// it.
struct Partners {
    int best = -1, worst = -1;
};

// The other non-empty tiles beside `a`; of equal scores the lower number.
Partners PartnersOf(const Findings& f, Side side, int a) {
    // With scores 0.20, 0.90 and 0.20 for tiles 1, 2 and 3, best is 1 and worst is 2: the strict
    // comparisons keep the first tile met.
    Partners p;
    for (int b = 0; b < TileCount; ++b) {
        if (b == a || f.empty[b]) continue;
        const int score = f.Score(side, a, b);
        if (p.best < 0 || score < f.Score(side, a, p.best)) p.best = b;
        if (p.worst < 0 || score > f.Score(side, a, p.worst)) p.worst = b;
    }
    return p;
}

std::string PartnerText(const Findings& f, Side side, int a, int b) {
    if (b < 0) return "     -      ";
    char text[32];
    std::snprintf(text, sizeof text, "%2d %7s", b, Marked(f.Score(side, a, b)).c_str());
    return text;
}

// The flag chooses which tiles are listed, the empty ones or those in use, as in "3 7 12".
std::string NumberList(const Findings& f, bool empty) {
    std::string list;
    for (int t = 0; t < TileCount; ++t)
        if (f.empty[t] == empty) list += (list.empty() ? "" : " ") + std::to_string(t);
    return list.empty() ? "none" : list;
}

}  // namespace

std::string Report(const std::string& setName, const Findings& f) {
    int inUse = 0;
    for (bool e : f.empty) inUse += e ? 0 : 1;
    std::string out;
    Append(out, "%s: %d %s in use; empty: %s\n", setName.c_str(), inUse, inUse == 1 ? "tile" : "tiles",
           NumberList(f, true).c_str());
    if (inUse == 0) return out + "nothing to check\n";
    out += "seam score: 0.00 where nothing stands out, 1.00 or more where the seam shows (marked *)\n\n";
    out += "tile  wrap right  wrap below   best right   worst right   best below   worst below\n";
    // Pairs are ordered and include a tile with itself, so 3 tiles in use add 9 for each side.
    int pairs = 0, showing = 0;
    std::string wraps;
    for (int a = 0; a < TileCount; ++a) {
        if (f.empty[a]) continue;
        const Partners right = PartnersOf(f, Side::Right, a), below = PartnersOf(f, Side::Below, a);
        std::string row;
        Append(row, "%4d  %10s  %10s   %s  %s  %s  %s", a, Marked(f.Score(Side::Right, a, a)).c_str(),
               Marked(f.Score(Side::Below, a, a)).c_str(), PartnerText(f, Side::Right, a, right.best).c_str(),
               PartnerText(f, Side::Right, a, right.worst).c_str(), PartnerText(f, Side::Below, a, below.best).c_str(),
               PartnerText(f, Side::Below, a, below.worst).c_str());
        // Cuts the blank that Marked leaves after a last score without a star. The row holds at
        // least the tile's number, so the search finds something.
        out += row.substr(0, row.find_last_not_of(' ') + 1) + "\n";
        // The wrap seams are gathered here for the line below the table, so they come out in tile
        // order.
        for (Side side : tilecheck::Sides) {
            if (f.Score(side, a, a) >= Shows)
                wraps += (wraps.empty() ? "" : ", ") + std::to_string(a) + " " + tilecheck::SideName(side);
            for (int b = 0; b < TileCount; ++b) {
                if (f.empty[b]) continue;
                ++pairs;
                if (f.Score(side, a, b) >= Shows) ++showing;
            }
        }
    }
    Append(out, "\nwrap seams that show: %s\n", wraps.empty() ? "none" : wraps.c_str());
    Append(out, "seams that show, of all pairs right and below: %d of %d\n", showing, pairs);
    if (f.twins.empty()) return out + "twins: none\n";
    out += "twins (the second is the first after the editor's commands):\n";
    for (const auto& twin : f.twins)
        Append(out, "%4d %4d  %s\n", twin.a, twin.b, tilecheck::Arrangements()[twin.arrangement].name);
    return out;
}

// Both A, B and B, A are listed, as they are different seams. The score goes out without the
// table's star, so a script can read the column as a number.
std::string PairLines(const Findings& f) {
    std::string out;
    for (int a = 0; a < TileCount; ++a)
        for (int b = 0; b < TileCount; ++b)
            for (Side side : tilecheck::Sides)
                if (!f.empty[a] && !f.empty[b])
                    out += std::to_string(a) + '\t' + std::to_string(b) + '\t' + tilecheck::SideName(side) + '\t' +
                           ScoreText(f.Score(side, a, b)) + '\n';
    return out;
}

// Without twins the text is empty, where Report says "none".
std::string TwinLines(const Findings& f) {
    std::string out;
    for (const auto& twin : f.twins)
        Append(out, "%d\t%d\t%s\n", twin.a, twin.b, tilecheck::Arrangements()[twin.arrangement].name);
    return out;
}

// The value is parsed into gates of its own and merged only when all of it is right:
// "seams=0.5,bad" leaves failOn as it was. A gate named twice in one value is refused.
bool ParseFailOn(const std::string& text, FailOn& failOn) {
    FailOn given;
    std::size_t start = 0;
    // The end itself counts as a start, so an empty text or a trailing comma, as in "twins,",
    // gives an empty item, which is refused.
    while (start <= text.size()) {
        const auto comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (item == "twins" && !given.twins)
            given.twins = true;
        else if (item.rfind("seams=", 0) == 0 && !given.seams && tilecheck::ParseThreshold(item.substr(6), given.above))
            given.seams = true;
        else
            return false;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // This must come before failOn.seams is updated, which tells here whether a threshold is
    // already held. After 0.5, a 0.3 replaces it and a 0.8 does not.
    if (given.seams && (!failOn.seams || given.above < failOn.above)) failOn.above = given.above;
    failOn.seams = failOn.seams || given.seams;
    failOn.twins = failOn.twins || given.twins;
    return true;
}

// Only the seams of a tile with itself are tested, not those between different tiles. The
// threshold is independent of Shows: with seams=0.5, a seam of 0.70 fails the run though the table
// gives it no star.
std::string Failure(const Findings& f, const FailOn& failOn) {
    std::string seams, twins;
    for (int a = 0; a < TileCount && failOn.seams; ++a)
        for (Side side : tilecheck::Sides)
            if (!f.empty[a] && tilecheck::Above(f.wrap[static_cast<int>(side)][a], failOn.above))
                seams += (seams.empty() ? "" : ", ") + std::to_string(a) + " " + tilecheck::SideName(side) + " " +
                         ScoreText(f.Score(side, a, a));
    if (failOn.twins)
        for (const auto& twin : f.twins)
            twins += (twins.empty() ? "" : ", ") + std::to_string(twin.a) + " and " + std::to_string(twin.b);
    std::string why;
    if (!seams.empty()) why = "wrap seams above " + failOn.above.Text() + ": " + seams;
    // Both gates are reported when both fail, joined by a semicolon.
    if (!twins.empty()) why += (why.empty() ? "" : "; ") + ("twins: " + twins);
    return why;
}

}  // namespace report
