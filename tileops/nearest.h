// The nearest-colour rule of the smoothing as plain functions of colours, so
// that a program without a DAC maps colours the way the editor does.
#pragma once

#include <cstdint>

#include "screen/editorpalette.h"

namespace nearest {

// The colours a result may take: the background, then the chooser's.
using editorpalette::ChooserFirst;
using editorpalette::ChooserLast;

constexpr int Difference(int a, int b) { return a < b ? b - a : a - b; }

// Differences spread over all three components count for less than the same
// total in one component: the eye forgives a shade more than a tint.
constexpr std::int16_t Distance(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t pr, std::uint8_t pg,
                                std::uint8_t pb) {
    const int dr = Difference(r, pr), dg = Difference(g, pg), db = Difference(b, pb);
    const int spread = (Difference(dr, db) + Difference(dr, dg) + Difference(dg, db)) / 3;
    return static_cast<std::int16_t>(dr + dg + db + spread);
}

// distanceTo(index) is the distance of the wanted colour to that entry;
// a tie keeps the earlier candidate.
template <typename DistanceTo>
constexpr std::uint8_t NearestOf(DistanceTo distanceTo) {
    std::uint8_t best = 0;
    std::int16_t bestDistance = distanceTo(std::uint8_t{0});
    for (int index = ChooserFirst; index <= ChooserLast; ++index) {
        const std::int16_t distance = distanceTo(static_cast<std::uint8_t>(index));
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<std::uint8_t>(index);
        }
    }
    return best;
}

// The nearest of the candidates to (r, g, b) among the colours of `palette`.
constexpr std::uint8_t NearestIn(const editorpalette::Palette& palette, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return NearestOf([&](std::uint8_t entry) {
        const editorpalette::Rgb& p = palette[entry];
        return Distance(r, g, b, p.red, p.green, p.blue);
    });
}

}  // namespace nearest
