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

// The distance between the colours of two palette indices, each pair
// worked out once: a set uses few colours, and a check takes some 31000
// distances.
class Distances {
public:
    explicit Distances(const Palette& palette) : palette_(palette), known_(256 * 256, -1) {}
    int operator()(std::uint8_t p, std::uint8_t q) {
        std::int16_t& d = known_[p * 256 + q];
        if (d < 0) {
            const auto &a = palette_[p], &b = palette_[q];
            d = nearest::Distance(a.red, a.green, a.blue, b.red, b.green, b.blue);
        }
        return d;
    }

private:
    const Palette& palette_;
    std::vector<std::int16_t> known_;
};

// Pixel (c, r) of the tile, or (r, c) when the seam is below: a seam below
// is a seam to the right with rows for columns.
std::uint8_t At(const Tile& t, Side side, int along, int across) {
    return side == Side::Right ? t[along * TileSide + across] : t[across * TileSide + along];
}

int AcrossSum(const Tile& a, const Tile& b, Side side, Distances& distance) {
    int sum = 0;
    for (int i = 0; i < TileSide; ++i) sum += distance(At(a, side, i, Last), At(b, side, i, 0));
    return sum;
}

// The strongest line inside the tile: the largest sum of differences
// between two neighbouring columns (rows, below).
int StrongestInside(const Tile& t, Side side, Distances& distance) {
    int strongest = 0;
    for (int k = 0; k < Last; ++k) {
        int sum = 0;
        for (int i = 0; i < TileSide; ++i) sum += distance(At(t, side, i, k), At(t, side, i, k + 1));
        strongest = std::max(strongest, sum);
    }
    return strongest;
}

// The score of the formula in check.h from sums over the 20 pairs of a
// line, rounded half up.
int ScoreOf(int across, int inside) {
    const int num = std::max(0, across - inside);
    const int den = inside + Floor * TileSide;
    return (200 * num + den) / (2 * den);
}

Tile Applied(const Tile& tile, Command command) {
    switch (command) {
        case Command::Rotate: return transform::Rotated(tile);
        case Command::Mirror: return transform::Mirrored(tile);
        case Command::Flip: return transform::Flipped(tile);
    }
    return tile;
}

}  // namespace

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
    Distances distance(palette);
    return ScoreOf(AcrossSum(a, b, side, distance),
                   std::min(StrongestInside(a, side, distance), StrongestInside(b, side, distance)));
}

std::string ScoreText(int hundredths) {
    std::string decimals = std::to_string(hundredths % 100);
    if (decimals.size() < 2) decimals.insert(0, 1, '0');
    return std::to_string(hundredths / 100) + "." + decimals;
}

bool ParseScore(const std::string& text, int& hundredths) {
    const auto dot = text.find('.');
    const std::string whole = text.substr(0, dot);
    const std::string part = dot == std::string::npos ? "" : text.substr(dot + 1);
    const auto digits = [](const std::string& s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (whole.empty() || whole.size() > 6 || part.size() > 2 || (dot != std::string::npos && part.empty()) ||
        !digits(whole) || !digits(part))
        return false;
    hundredths = std::stoi(whole) * 100 + (part.empty() ? 0 : std::stoi(part) * (part.size() == 1 ? 10 : 1));
    return true;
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
    Distances distance(palette);

    for (Side side : Sides) {
        std::array<int, TileCount> inside{};
        for (int t = 0; t < TileCount; ++t)
            if (!f.empty[t]) inside[t] = StrongestInside(tiles[t], side, distance);
        for (int a = 0; a < TileCount; ++a)
            for (int b = 0; b < TileCount; ++b)
                if (!f.empty[a] && !f.empty[b])
                    f.score[static_cast<int>(side)][a][b] =
                        ScoreOf(AcrossSum(tiles[a], tiles[b], side, distance), std::min(inside[a], inside[b]));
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
