#include "platform/window/placement.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace window::placement {

namespace {

constexpr int MouseWidth = 640;  // the driver's x range in mode 0x13: two per column
constexpr int MouseHeight = 200;
constexpr int RowStep = 200;     // the first window's height comes in steps of the frame's rows

// 4:3 as large as fits, centred.
Rect FourByThree(int outW, int outH) {
    int w = outW, h = outW * 3 / 4;
    if (h > outH) {
        h = outH;
        w = outH * 4 / 3;
    }
    w = std::max(w, 1);
    h = std::max(h, 1);
    return Rect{(outW - w) / 2, (outH - h) / 2, w, h};
}

// Whole multiples kx, ky that fit, the largest ky first, and for it the kx
// that comes nearest to 4:3 (by ratio, not difference). False when not even 1x1 fits.
bool WholeMultiples(int frameW, int frameH, int outW, int outH, Rect& r) {
    for (int ky = outH / frameH; ky >= 1; --ky) {
        // kx / ky = (4/3 * frameH) / frameW at exactly 4:3
        const double ideal = ky * 4.0 * frameH / (3.0 * frameW);
        int best = 0;
        double bestError = 0;
        for (int kx : {static_cast<int>(std::floor(ideal)), static_cast<int>(std::ceil(ideal))}) {
            if (kx < 1 || kx * frameW > outW) continue;
            const double error = std::abs(std::log(double(kx * frameW) / (ky * frameH) * 3.0 / 4.0));
            if (best == 0 || error <= bestError) {
                best = kx;
                bestError = error;
            }
        }
        if (best == 0) continue;
        const int w = best * frameW, h = ky * frameH;
        r = Rect{(outW - w) / 2, (outH - h) / 2, w, h};
        return true;
    }
    return false;
}

// `count` surface pixels showing `size` frame pixels.
std::vector<Tap> Taps(int count, int size, bool nearest) {
    std::vector<Tap> taps(count);
    const long long n = size, w = count;
    for (long long i = 0; i < w; ++i) {
        Tap& t = taps[i];
        if (nearest || w < n) {
            // The frame pixel under the centre, in exact integers: a centre
            // right on the line between two shows the right or lower one.
            t.first = static_cast<std::uint16_t>((2 * i + 1) * n / (2 * w));
            t.share = ShareWhole;
            continue;
        }
        // Window pixel i covers [i, i + 1) of the rectangle, frame pixel a
        // covers [a w / n, (a + 1) w / n); at w >= n a window pixel meets at
        // most two frame pixels.
        const long long a = i * n / w;
        t.first = static_cast<std::uint16_t>(a);
        t.share = ShareWhole;
        const long long inFirst = (a + 1) * w - i * n;  // in 1/n of a window pixel
        if (inFirst < n && a + 1 < n) {
            const long long share = (inFirst * ShareWhole + n / 2) / n;
            if (share < ShareWhole) t.share = static_cast<std::uint16_t>(std::max<long long>(share, 1));
        }
    }
    return taps;
}

// Two frame pixels mixed, `share` of ShareWhole of the first.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b, std::uint32_t share) {
    const std::uint32_t rest = ShareWhole - share;
    const std::uint32_t rb = (((a & 0xFF00FFu) * share + (b & 0xFF00FFu) * rest) >> 8) & 0xFF00FFu;
    const std::uint32_t g = (((a & 0x00FF00u) * share + (b & 0x00FF00u) * rest) >> 8) & 0x00FF00u;
    return 0xFF000000u | rb | g;
}

// One frame row, columns [from, to) of the rectangle, into `out`.
void ScaleRow(const std::vector<Tap>& columns, const std::uint32_t* row, int from, int to, std::uint32_t* out) {
    const Tap* taps = columns.data();
    for (int x = from; x < to; ++x) {
        const Tap t = taps[x];
        const std::uint32_t c = row[t.first];
        *out++ = t.share == ShareWhole ? c : Mix(c, row[t.first + 1], t.share);
    }
}

int LastOf(const Tap& t) { return t.first + (t.share < ShareWhole ? 1 : 0); }

}  // namespace

bool ScalingFromName(std::string_view name, Scaling& scaling) {
    if (name == "sharp") {
        scaling = Scaling::Sharp;
    } else if (name == "nearest") {
        scaling = Scaling::Nearest;
    } else if (name == "whole") {
        scaling = Scaling::Whole;
    } else {
        return false;
    }
    return true;
}

Placement Place(int frameW, int frameH, int surfaceW, int surfaceH, int windowW, int windowH, Scaling scaling) {
    Placement p;
    p.frameW = std::max(frameW, 1);
    p.frameH = std::max(frameH, 1);
    p.surfaceW = std::max(surfaceW, 1);
    p.surfaceH = std::max(surfaceH, 1);
    p.pointScaleX = windowW > 0 ? double(p.surfaceW) / windowW : 1.0;
    p.pointScaleY = windowH > 0 ? double(p.surfaceH) / windowH : 1.0;
    if (scaling != Scaling::Whole || !WholeMultiples(p.frameW, p.frameH, p.surfaceW, p.surfaceH, p.frame))
        p.frame = FourByThree(p.surfaceW, p.surfaceH);
    const bool nearest = scaling == Scaling::Nearest;
    p.columns = Taps(p.frame.w, p.frameW, nearest);
    p.rows = Taps(p.frame.h, p.frameH, nearest);
    return p;
}

void FramePixelsOf(const std::vector<Tap>& taps, int from, int to, int& first, int& last) {
    if (from >= to || taps.empty()) {
        first = last = 0;
        return;
    }
    first = taps[from].first;
    last = LastOf(taps[to - 1]) + 1;
}

void SurfacePixelsOf(const std::vector<Tap>& taps, int first, int last, int& from, int& to) {
    const auto begin = std::partition_point(taps.begin(), taps.end(), [first](const Tap& t) { return LastOf(t) < first; });
    const auto end = std::partition_point(begin, taps.end(), [last](const Tap& t) { return t.first < last; });
    from = static_cast<int>(begin - taps.begin());
    to = static_cast<int>(end - taps.begin());
}

void Scale(const Placement& p, const std::uint32_t* frame, int top, int bottom, int left, int right, std::uint32_t* out,
           std::size_t pitch) {
    const int width = right - left;
    if (width <= 0) return;
    static std::vector<std::uint32_t> below;  // kept: a drag presents many times a second
    for (int y = top; y < bottom; ++y, out += pitch) {
        const Tap t = p.rows[y];
        if (y > top && t.first == p.rows[y - 1].first && t.share == p.rows[y - 1].share) {
            std::copy(out - pitch, out - pitch + width, out);
            continue;
        }
        ScaleRow(p.columns, frame + std::size_t{t.first} * p.frameW, left, right, out);
        if (t.share == ShareWhole) continue;
        below.resize(width);
        ScaleRow(p.columns, frame + std::size_t{t.first + 1u} * p.frameW, left, right, below.data());
        for (int x = 0; x < width; ++x) out[x] = Mix(out[x], below[x], t.share);
    }
}

void ToMouse(const Placement& p, int wx, int wy, int& mx, int& my) {
    const double px = (wx + 0.5) * p.pointScaleX - p.frame.x;
    const double py = (wy + 0.5) * p.pointScaleY - p.frame.y;
    mx = std::clamp(static_cast<int>(std::floor(px * MouseWidth / p.frame.w)), 0, MouseWidth - 1);
    my = std::clamp(static_cast<int>(std::floor(py * MouseHeight / p.frame.h)), 0, MouseHeight - 1);
}

bool OverFrame(const Placement& p, int wx, int wy) {
    const double px = (wx + 0.5) * p.pointScaleX, py = (wy + 0.5) * p.pointScaleY;
    return px >= p.frame.x && px < p.frame.x + p.frame.w && py >= p.frame.y && py < p.frame.y + p.frame.h;
}

void WindowPoint(const Placement& p, int fx, int fy, int& wx, int& wy) {
    const double sx = p.frame.x + (fx + 0.5) * p.frame.w / p.frameW;
    const double sy = p.frame.y + (fy + 0.5) * p.frame.h / p.frameH;
    wx = static_cast<int>(std::floor(sx / p.pointScaleX));
    wy = static_cast<int>(std::floor(sy / p.pointScaleY));
}

void FirstWindowSize(int usableW, int usableH, int& w, int& h) {
    const int room = usableH * 3 / 4;
    int rows = room / RowStep * RowStep;
    while (rows >= RowStep && (rows * 4 + 1) / 3 > usableW) rows -= RowStep;
    if (rows < RowStep) rows = std::min(room, usableW * 3 / 4);
    h = std::max(rows, 240);
    w = std::max((h * 4 + 1) / 3, 320);
}

}  // namespace window::placement
