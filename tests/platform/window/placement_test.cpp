// The window's geometry without a display: where the frame lies, which frame
// pixels each window pixel shows and in what share, the mouse mapping both
// ways, and the first window's size.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/placement.h"

namespace {

using window::placement::Placement;
using window::placement::Scaling;
using window::placement::ShareWhole;
using window::placement::Tap;

// Place gets these as the frame's size. The mouse tests build on them too: 640 mouse columns are
// two per frame pixel, 200 mouse rows are one per frame row.
constexpr int W = 320, H = 200;

// The surface is counted in pixels, the window in the points that mouse positions use. The two
// differ only for 1920x1440 in 960x720, the one entry where a mix-up of the units would show.
struct Size {
    int surfaceW, surfaceH, windowW, windowH;
    std::string Name() const {
        return std::to_string(surfaceW) + "x" + std::to_string(surfaceH) + " in " + std::to_string(windowW) + "x" +
               std::to_string(windowH);
    }
};

// The sizes, the fullscreen ones and a HiDPI window (two surface
// pixels a point).
const Size Sizes[] = {
    {960, 720, 960, 720},   {1000, 500, 1000, 500},  {500, 700, 500, 700},    {333, 251, 333, 251},
    {1279, 801, 1279, 801}, {1920, 1440, 960, 720},  {1920, 1080, 1920, 1080}, {3840, 2160, 3840, 2160},
    {320, 240, 320, 240},
};

Placement Place(const Size& s, Scaling how) {
    return window::placement::Place(W, H, s.surfaceW, s.surfaceH, s.windowW, s.windowH, how);
}

// How much of each frame pixel the window pixels along one axis show, in
// window pixels.
std::vector<double> Coverage(const std::vector<Tap>& taps, int frameSize) {
    // Each tap hands out exactly one window pixel in total, so the entries add up to taps.size().
    // With 960 columns for 320 frame pixels each entry comes to 3.0.
    std::vector<double> covered(frameSize, 0.0);
    for (const Tap& t : taps) {
        // The share belongs to t.first and the rest to the frame pixel after it. A full share
        // leaves that neighbour alone, which matters at the last frame pixel, where there is none.
        const double first = double(t.share) / ShareWhole;
        covered[t.first] += first;
        if (t.share < ShareWhole) covered[t.first + 1] += 1.0 - first;
    }
    return covered;
}

TEST(Placement, TheFrameIsTheLargest4By3RectangleCentred) {
    for (const Size& s : Sizes) {
        for (Scaling how : {Scaling::Sharp, Scaling::Nearest}) {
            const Placement p = Place(s, how);
            SCOPED_TRACE(s.Name());
            const auto& f = p.frame;
            // Largest means that the frame touches the surface's edges along at least one axis;
            // bars remain along the other at most.
            EXPECT_TRUE(f.w == s.surfaceW || f.h == s.surfaceH);
            EXPECT_LE(f.x + f.w, s.surfaceW);
            EXPECT_LE(f.y + f.h, s.surfaceH);
            // Sides are whole pixels, so the ratio can be slightly off. For 333x251 the exact
            // height is 249.75: 250 gives 999 - 1000 = -1, and 249 gives 999 - 996 = 3.
            EXPECT_LE(std::abs(f.w * 3 - f.h * 4), 4);
            // An odd remainder cannot be halved, so one bar may be a pixel wider. In 1279x801 the
            // frame is 1068 wide and leaves 211, split into 105 and 106.
            EXPECT_LE(std::abs((s.surfaceW - f.w) - 2 * f.x), 1);
            EXPECT_LE(std::abs((s.surfaceH - f.h) - 2 * f.y), 1);
            // There is one tap for each pixel of the frame's rectangle, not of the surface. Index
            // 0 is the frame's own edge, so a surface position needs frame.x or frame.y taken off
            // before it can index a tap.
            EXPECT_EQ(p.columns.size(), static_cast<std::size_t>(f.w));
            EXPECT_EQ(p.rows.size(), static_cast<std::size_t>(f.h));
        }
    }
}

TEST(Placement, NearestShowsTheFramePixelUnderEachCentre) {
    for (const Size& s : Sizes) {
        const Placement p = Place(s, Scaling::Nearest);
        SCOPED_TRACE(s.Name());
        for (int x = 0; x < p.frame.w; ++x) {
            // The half puts the sample in the middle of the column. At 960 wide, column 2 gives
            // 2.5 / 3 = 0.83 and shows pixel 0, and column 3 gives 3.5 / 3 = 1.17 and shows pixel
            // 1.
            EXPECT_EQ(p.columns[x].first, static_cast<int>((x + 0.5) * W / p.frame.w)) << "column " << x;
            EXPECT_EQ(p.columns[x].share, ShareWhole);
        }
        for (int y = 0; y < p.frame.h; ++y) {
            EXPECT_EQ(p.rows[y].first, static_cast<int>((y + 0.5) * H / p.frame.h)) << "row " << y;
            EXPECT_EQ(p.rows[y].share, ShareWhole);
        }
    }
}

// Every frame pixel the same size, to within half a window pixel; colours
// mixed only in the window pixels that straddle a border, and none along
// an axis that is a whole multiple.
TEST(Placement, SharpGivesEveryFramePixelTheSameSize) {
    for (const Size& s : Sizes) {
        const Placement p = Place(s, Scaling::Sharp);
        SCOPED_TRACE(s.Name());
        struct Axis {
            const std::vector<Tap>& taps;
            int frameSize, windowSize;
        };
        // Both axes go through the same checks. Axis only refers to the taps, so p has to outlive
        // the loop.
        for (const Axis& a : {Axis{p.columns, W, p.frame.w}, Axis{p.rows, H, p.frame.h}}) {
            const std::vector<double> covered = Coverage(a.taps, a.frameSize);
            // This need not be a whole number: 720 rows for 200 frame rows make 3.6 each, which
            // only mixed pixels can show evenly.
            const double exact = double(a.windowSize) / a.frameSize;
            double least = covered[0], most = covered[0];
            for (double c : covered) {
                least = std::min(least, c);
                most = std::max(most, c);
                EXPECT_NEAR(c, exact, 0.05);
            }
            EXPECT_LE(most - least, 0.5);
            const bool whole = a.windowSize % a.frameSize == 0;
            for (int i = 0; i < a.windowSize; ++i) {
                // Window pixel i covers [i, i + 1); a border k * size / frame inside it.
                const long long k = (static_cast<long long>(i) * a.frameSize) / a.windowSize + 1;
                // k is the first border past the pixel's left edge, and cross-multiplying keeps
                // the test in integers. With 720 rows for 200, row 3 has k = 1 and 720 < 800, so
                // the border at 3.6 lies inside it. Row 17 has k = 5 and 3600 < 3600 fails: a
                // border on the pixel's far edge does not straddle.
                const bool straddles = k * a.windowSize < static_cast<long long>(i + 1) * a.frameSize;
                const bool mixed = a.taps[i].share < ShareWhole;
                if (whole) {
                    EXPECT_FALSE(mixed) << "pixel " << i;
                }
                // Checked one way only: a mixed pixel must straddle a border, but a straddling one
                // is not required to be mixed.
                if (mixed) {
                    EXPECT_TRUE(straddles) << "pixel " << i;
                }
                // The first frame pixel of a tap is the one under the window pixel's left edge,
                // mixed or not.
                EXPECT_EQ(a.taps[i].first, k - 1) << "pixel " << i;
            }
        }
    }
}

TEST(Placement, WholeMultiplesOnlyFitAndKeepNear4By3) {
    struct Case {
        int w, h, frameW, frameH;
    };
    // The multiples across and down are chosen apart, to come near 4:3. 1920x1080 has room for 6
    // across and 5 down, yet 4 across gives 1280x1000, a ratio of 1.28, where 6 would give 1.92.
    // 1600x1200 takes 5 and 6 and is exactly 4:3.
    const Case cases[] = {
        {960, 720, 960, 600},   {1600, 1200, 1600, 1200}, {1920, 1080, 1280, 1000},
        {3840, 2160, 2560, 2000}, {333, 251, 320, 200},   {1000, 500, 640, 400},
    };
    for (const Case& c : cases) {
        const Placement p = window::placement::Place(W, H, c.w, c.h, c.w, c.h, Scaling::Whole);
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_EQ(p.frame.w, c.frameW);
        EXPECT_EQ(p.frame.h, c.frameH);
        // Integer division puts the odd pixel on the right: 333 - 320 = 13 leaves 6 on the left
        // and 7 on the right.
        EXPECT_EQ(p.frame.x, (c.w - c.frameW) / 2);
        for (const Tap& t : p.columns) EXPECT_EQ(t.share, ShareWhole);
        for (const Tap& t : p.rows) EXPECT_EQ(t.share, ShareWhole);
    }
}

// A window point maps onto the mouse coordinates of the frame pixel under
// it, the middle of each frame pixel maps back onto that pixel, and points
// over the bars hold at the edge.
TEST(Placement, TheMouseMapsBothWays) {
    for (const Size& s : Sizes) {
        for (Scaling how : {Scaling::Sharp, Scaling::Nearest, Scaling::Whole}) {
            const Placement p = Place(s, how);
            SCOPED_TRACE(s.Name());
            for (int fy = 0; fy < H; fy += 7) {
                for (int fx = 0; fx < W; fx += 3) {
                    int wx = 0, wy = 0, mx = 0, my = 0;
                    window::placement::WindowPoint(p, fx, fy, wx, wy);
                    EXPECT_TRUE(window::placement::OverFrame(p, wx, wy));
                    window::placement::ToMouse(p, wx, wy, mx, my);
                    // Two mouse columns lie on each frame pixel, so either 2 * fx or 2 * fx + 1 is
                    // a right answer. Rows are one to one and must match exactly.
                    EXPECT_EQ(mx / 2, fx) << "frame " << fx << "," << fy;
                    EXPECT_EQ(my, fy) << "frame " << fx << "," << fy;
                }
            }
            const double sx = p.pointScaleX, sy = p.pointScaleY;
            for (int wx = 0; wx < s.windowW; wx += 5) {
                int mx = 0, my = 0;
                window::placement::ToMouse(p, wx, s.windowH / 2, mx, my);
                // The middle of the point, turned into surface pixels and counted from the frame's
                // left edge. In the HiDPI window point 5 gives 5.5 * 2 = 11, and 11 * 640 / 1920
                // makes mouse column 3.
                const double px = (wx + 0.5) * sx - p.frame.x;
                const int expected = px < 0 ? 0 : px >= p.frame.w ? 639 : static_cast<int>(px * 640 / p.frame.w);
                EXPECT_EQ(mx, expected) << "window x " << wx;
                // ToMouse holds a point over a bar at the edge, so its result alone cannot tell a
                // bar from the frame; OverFrame does. The height is the window's middle, which
                // leaves the answer to x.
                EXPECT_EQ(window::placement::OverFrame(p, wx, s.windowH / 2), px >= 0 && px < p.frame.w);
            }
            for (int wy = 0; wy < s.windowH; wy += 5) {
                int mx = 0, my = 0;
                window::placement::ToMouse(p, s.windowW / 2, wy, mx, my);
                const double py = (wy + 0.5) * sy - p.frame.y;
                const int expected = py < 0 ? 0 : py >= p.frame.h ? 199 : static_cast<int>(py * 200 / p.frame.h);
                EXPECT_EQ(my, expected) << "window y " << wy;
            }
        }
    }
}

// A change to frame rows [first, last) is sent as the surface rows that show
// any of them, no fewer and no more.
TEST(Placement, ChangedPixelsMapOntoTheSurfacePixelsThatShowThem) {
    for (const Size& s : Sizes) {
        for (Scaling how : {Scaling::Sharp, Scaling::Nearest}) {
            const Placement p = Place(s, how);
            SCOPED_TRACE(s.Name());
            // Half-open ranges: single rows at both ends of the frame and inside it, a longer run,
            // and the whole frame.
            for (auto [first, last] : {std::pair{0, 1}, {5, 6}, {17, 40}, {199, 200}, {0, 200}, {100, 101}}) {
                int from = 0, to = 0;
                window::placement::SurfacePixelsOf(p.rows, first, last, from, to);
                for (int y = 0; y < p.frame.h; ++y) {
                    const Tap t = p.rows[y];
                    // A mixed surface row shows two frame rows. With 720 rows for 200 under Sharp,
                    // frame row 5 lies from 18 to 21.6, so a change to [5, 6) must give surface
                    // rows [18, 22), though row 21 also shows frame row 6.
                    const int shownLast = t.first + (t.share < ShareWhole ? 1 : 0);
                    const bool shows = shownLast >= first && t.first < last;
                    EXPECT_EQ(shows, y >= from && y < to) << "rows " << first << ".." << last << ", surface row " << y;
                }
                int back0 = 0, back1 = 0;
                window::placement::FramePixelsOf(p.rows, from, to, back0, back1);
                // The way back may widen the range, since a mixed row at its end brings in a
                // neighbour. It must not lose a changed row.
                EXPECT_LE(back0, first);
                EXPECT_GE(back1, last);
            }
        }
    }
}

TEST(Placement, ScaledPixelsAreFramePixelsExceptWhereTheyStraddle) {
    // On a chequerboard, pixels next to each other in a row or column always differ, so a tap that
    // is off by one shows up as the wrong colour.
    std::vector<std::uint32_t> frame(W * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) frame[y * W + x] = ((x + y) % 2 != 0) ? 0xFFFFFFFFu : 0xFF000000u;
    // Picked by index, so the order of Sizes matters here. 960x720 is a whole 3 across and 3.6
    // down and mixes rows only; 1920x1080 holds a 1440x1080 frame, 4.5 by 5.4, and mixes both
    // ways.
    for (const Size& s : {Sizes[0], Sizes[6]}) {
        const Placement p = Place(s, Scaling::Sharp);
        SCOPED_TRACE(s.Name());
        std::vector<std::uint32_t> out(static_cast<std::size_t>(p.frame.w) * p.frame.h);
        // The output holds the frame's rectangle without the bars, so a row of it is p.frame.w
        // pixels long.
        window::placement::Scale(p, frame.data(), 0, p.frame.h, 0, p.frame.w, out.data(), p.frame.w);
        for (int y = 0; y < p.frame.h; ++y) {
            for (int x = 0; x < p.frame.w; ++x) {
                const Tap tx = p.columns[x], ty = p.rows[y];
                const std::uint32_t got = out[static_cast<std::size_t>(y) * p.frame.w + x];
                if (tx.share == ShareWhole && ty.share == ShareWhole) {
                    ASSERT_EQ(got, frame[ty.first * W + tx.first]) << x << "," << y;
                } else {
                    // Black and white mixed: a grey by the shares.
                    const double a = double(tx.share) / ShareWhole, b = double(ty.share) / ShareWhole;
                    const bool white = frame[ty.first * W + tx.first] == 0xFFFFFFFFu;
                    // Of the four frame pixels that can meet here, the first and the diagonal one
                    // have the same colour and the other two the opposite. With a = 1 and b = 0.6
                    // the same colour has 0.6, so a white first pixel gives 255 * 0.6 = 153.
                    const double sameShare = a * b + (1 - a) * (1 - b);
                    const double grey = 255 * (white ? sameShare : 1 - sameShare);
                    // One channel stands for the grey; the margin of 2 leaves room for rounding in
                    // the shares and the blend.
                    ASSERT_NEAR(double(got & 0xFF), grey, 2.0) << x << "," << y;
                    ASSERT_EQ(got >> 24, 0xFFu);
                }
            }
        }
    }
}

TEST(Placement, TheFirstWindowFitsThreeQuartersOfTheScreen) {
    struct Case {
        int usableW, usableH, w, h;
    };
    // The height decides in these cases: three quarters of it, down to a multiple of 200, then 4:3
    // for the width. 1053 rows leave 789, so 600 and 800. 300 rows leave 225, so 200 by 267, which
    // is under the smallest window and becomes 320x240.
    const Case cases[] = {
        {1600, 1200, 1067, 800},  // 900 rows of room: four times 200
        {1920, 1053, 800, 600},   // a 1080 screen less a panel
        {3840, 2160, 2133, 1600},
        {1024, 600, 533, 400},
        {640, 300, 320, 240},     // never below the smallest window
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        window::placement::FirstWindowSize(c.usableW, c.usableH, w, h);
        EXPECT_EQ(w, c.w) << c.usableW << "x" << c.usableH;
        EXPECT_EQ(h, c.h) << c.usableW << "x" << c.usableH;
    }
}

TEST(Placement, ScalingNames) {
    Scaling how{};
    EXPECT_TRUE(window::placement::ScalingFromName("sharp", how));
    EXPECT_EQ(how, Scaling::Sharp);
    EXPECT_TRUE(window::placement::ScalingFromName("nearest", how));
    EXPECT_EQ(how, Scaling::Nearest);
    EXPECT_TRUE(window::placement::ScalingFromName("whole", how));
    EXPECT_EQ(how, Scaling::Whole);
    // Names are matched with their case. Only the refusal is checked, not what how holds after it.
    EXPECT_FALSE(window::placement::ScalingFromName("Sharp", how));
    EXPECT_FALSE(window::placement::ScalingFromName("", how));
}

}  // namespace
