#include "tilecheck/check.h"

#include <algorithm>
#include <cstring>

#include "tileops/nearest.h"
#include "tileops/transform.h"

namespace tilecheck {

namespace {

using tileset::TileCount;
using tileset::TileSide;
constexpr int Last = TileSide - 1;

// Pixel (c, r) of the tile, or (r, c) when the seam is below: a seam below
// is a seam to the right with rows for columns.
std::uint8_t At(const Tile& t, Side side, int along, int across) {
    return side == Side::Right ? t[along * TileSide + across] : t[across * TileSide + along];
}

// The score of the formula in check.h from sums over the 20 pairs of a
// line.
Exact ScoreOf(int across, int inside) { return {std::max(0, across - inside), inside + Floor * TileSide}; }

Tile Applied(const Tile& tile, Command command) {
    switch (command) {
        case Command::Rotate: return transform::Rotated(tile);
        case Command::Mirror: return transform::Mirrored(tile);
        case Command::Flip: return transform::Flipped(tile);
    }
    return tile;
}

}  // namespace

// The distance between the colours of two palette indices, each pair
// worked out once: a set uses few colours, and a check takes some 31000
// distances.
Scorer::Scorer(const Palette& palette) : palette_(palette), known_(256 * 256, -1) {}

int Scorer::Distance(std::uint8_t p, std::uint8_t q) {
    std::int16_t& d = known_[p * 256 + q];
    if (d < 0) {
        const auto &a = palette_[p], &b = palette_[q];
        d = static_cast<std::int16_t>(nearest::Distance(a.red, a.green, a.blue, b.red, b.green, b.blue));
    }
    return d;
}

int Scorer::Inside(const Tile& t, Side side) {
    int strongest = 0;
    for (int k = 0; k < Last; ++k) {
        int sum = 0;
        for (int i = 0; i < TileSide; ++i) sum += Distance(At(t, side, i, k), At(t, side, i, k + 1));
        strongest = std::max(strongest, sum);
    }
    return strongest;
}

Exact Scorer::Score(const Tile& a, int insideA, const Tile& b, int insideB, Side side) {
    int across = 0;
    for (int i = 0; i < TileSide; ++i) across += Distance(At(a, side, i, Last), At(b, side, i, 0));
    return ScoreOf(across, std::min(insideA, insideB));
}

Tiles TilesOf(const std::uint8_t* setBytes) {
    Tiles tiles;
    for (int t = 0; t < TileCount; ++t) std::memcpy(tiles[t].data(), setBytes + t * tileset::TileBytes, tileset::TileBytes);
    return tiles;
}

bool Empty(const Tile& tile) {
    return std::all_of(tile.begin(), tile.end(), [](std::uint8_t p) { return p == 0; });
}

const char* SideName(Side side) { return side == Side::Right ? "right" : "below"; }

int SeamScore(const Tile& a, const Tile& b, Side side, const Palette& palette) {
    return Scorer(palette).Score(a, b, side).Hundredths();
}

std::string ScoreText(int hundredths) {
    std::string decimals = std::to_string(hundredths % 100);
    if (decimals.size() < 2) decimals.insert(0, 1, '0');
    return std::to_string(hundredths / 100) + "." + decimals;
}

std::string Threshold::Text() const {
    std::string decimals = part;
    decimals.resize(std::max<std::size_t>(decimals.size(), 2), '0');
    return whole + "." + decimals;
}

bool operator<(const Threshold& x, const Threshold& y) {
    if (x.whole.size() != y.whole.size()) return x.whole.size() < y.whole.size();
    if (x.whole != y.whole) return x.whole < y.whole;
    return x.part < y.part;  // without trailing zeros, digit strings compare as decimals
}

bool ParseThreshold(const std::string& text, Threshold& threshold) {
    const auto dot = text.find('.');
    std::string whole = text.substr(0, dot);
    std::string part = dot == std::string::npos ? "" : text.substr(dot + 1);
    const auto digits = [](const std::string& s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (whole.empty() || (dot != std::string::npos && part.empty()) || !digits(whole) || !digits(part)) return false;
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
    part.erase(part.find_last_not_of('0') + 1);
    threshold = {whole, part};
    return true;
}

bool Above(const Exact& score, const Threshold& threshold) {
    // The score's whole part against the threshold's, then its decimals
    // one by one, as long division gives them, against the threshold's.
    const std::string whole = std::to_string(score.num / score.den);
    if (whole.size() != threshold.whole.size()) return whole.size() > threshold.whole.size();
    if (whole != threshold.whole) return whole > threshold.whole;
    long remainder = score.num % score.den;
    for (const char digit : threshold.part) {
        const long next = remainder * 10 / score.den;
        if (next != digit - '0') return next > digit - '0';
        remainder = remainder * 10 % score.den;
    }
    return remainder > 0;
}

const std::vector<Arrangement>& Arrangements() {
    using enum Command;
    // Mirror then flip is two turns, so these are all eight; the last two
    // are the mirrors across the diagonals.
    static const std::vector<Arrangement> table = {
        {"same", {}},
        {"rotate", {Rotate}},
        {"rotate,rotate", {Rotate, Rotate}},
        {"rotate,rotate,rotate", {Rotate, Rotate, Rotate}},
        {"mirror", {Mirror}},
        {"flip", {Flip}},
        {"rotate,mirror", {Rotate, Mirror}},
        {"rotate,flip", {Rotate, Flip}},
    };
    return table;
}

Tile Arranged(const Tile& tile, const Arrangement& arrangement) {
    Tile t = tile;
    for (Command command : arrangement.commands) t = Applied(t, command);
    return t;
}

Findings Check(const Tiles& tiles, const Palette& palette) {
    Findings f;
    for (int t = 0; t < TileCount; ++t) f.empty[t] = Empty(tiles[t]);
    Scorer scorer(palette);

    for (Side side : Sides) {
        const int s = static_cast<int>(side);
        std::array<int, TileCount> inside{};
        for (int t = 0; t < TileCount; ++t)
            if (!f.empty[t]) inside[t] = scorer.Inside(tiles[t], side);
        for (int a = 0; a < TileCount; ++a)
            for (int b = 0; b < TileCount; ++b)
                if (!f.empty[a] && !f.empty[b]) {
                    const Exact exact = scorer.Score(tiles[a], inside[a], tiles[b], inside[b], side);
                    f.score[s][a][b] = exact.Hundredths();
                    if (a == b) f.wrap[s][a] = exact;
                }
    }

    // An arrangement keeps the pixels, only moves them: tiles whose pixels
    // add up differently are no twins, and need no arranging.
    std::array<int, TileCount> sums{};
    for (int t = 0; t < TileCount; ++t)
        for (std::uint8_t p : tiles[t]) sums[t] += p;
    const auto& arrangements = Arrangements();
    for (int a = 0; a < TileCount; ++a) {
        if (f.empty[a]) continue;
        std::vector<Tile> arranged;
        for (int b = a + 1; b < TileCount; ++b) {
            if (f.empty[b] || sums[b] != sums[a]) continue;
            if (arranged.empty())
                for (const Arrangement& arrangement : arrangements) arranged.push_back(Arranged(tiles[a], arrangement));
            const auto found = std::find(arranged.begin(), arranged.end(), tiles[b]);
            if (found != arranged.end()) f.twins.push_back({a, b, static_cast<int>(found - arranged.begin())});
        }
    }
    return f;
}

}  // namespace tilecheck
