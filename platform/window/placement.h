// Where the PC's picture goes in a window, and how the window's points map
// back onto it: the one geometry that the window, the mouse, the screenshot
// tool and the tests share. Nothing here needs a display.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace window::placement {

// How a frame of W x H pixels fills its rectangle of the window.
enum class Scaling : std::uint8_t {
    // Every frame pixel the same size: whole multiples where they fit, and a
    // window pixel that straddles the border of two frame pixels mixes them
    // by the share of it that each covers (sharp scaling).
    Sharp,
    // The frame pixel under each window pixel's centre.
    Nearest,
    // Whole multiples only, as large as fit, the shape as near 4:3 as they allow.
    Whole,
};

// "sharp", "nearest", "whole"; false for any other word.
bool ScalingFromName(std::string_view name, Scaling& scaling);

struct Rect {
    int x = 0, y = 0, w = 1, h = 1;
};

// What one window pixel along an axis shows: frame pixel `first`, and, when
// `share` < ShareWhole, the next frame pixel for the rest of it.
struct Tap {
    std::uint16_t first = 0;
    std::uint16_t share = 0;  // of ShareWhole
};
constexpr std::uint16_t ShareWhole = 256;

struct Placement {
    int frameW = 320, frameH = 200;      // the picture's pixels
    int surfaceW = 1, surfaceH = 1;      // the window's pixels (HiDPI: more than its points)
    Rect frame;                          // the picture's rectangle, in surface pixels
    double pointScaleX = 1.0, pointScaleY = 1.0;  // surface pixels per window point
    std::vector<Tap> columns, rows;      // one per surface pixel across and down `frame`
};

// The picture at 4:3 (as a monitor showed 320x200), as large as fits and
// centred in a surface of surfaceW x surfaceH pixels, for a window of
// windowW x windowH points (the same unless HiDPI).
Placement Place(int frameW, int frameH, int surfaceW, int surfaceH, int windowW, int windowH, Scaling scaling);

// The frame pixels that surface rows (or columns) [from, to) of the frame's
// rectangle show: [first, last).
void FramePixelsOf(const std::vector<Tap>& taps, int from, int to, int& first, int& last);
// The surface rows (or columns) of the frame's rectangle, [from, to), that
// show any of frame pixels [first, last).
void SurfacePixelsOf(const std::vector<Tap>& taps, int first, int last, int& from, int& to);

// Rows [top, bottom) and columns [left, right) of the frame's rectangle,
// scaled from `frame` (frameW x frameH pixels, 0xAARRGGBB, opaque) into
// `out`, which points at that rectangle's top left pixel and has `pitch`
// pixels a row. A row that shows what the row above shows is a copy of it.
void Scale(const Placement& p, const std::uint32_t* frame, int top, int bottom, int left, int right, std::uint32_t* out,
           std::size_t pitch);

// The mouse driver's coordinates (x 0..639, twice the column; y 0..199) of
// a window point, clamped to the frame.
void ToMouse(const Placement& p, int wx, int wy, int& mx, int& my);
// Whether a window point lies over the frame (not over the bars).
bool OverFrame(const Placement& p, int wx, int wy);
// The window point at the middle of frame pixel (fx, fy).
void WindowPoint(const Placement& p, int fx, int fy, int& wx, int& wy);

// The first window size: the largest 4:3 size in whole multiples of 200 rows
// that fits about three quarters of the usable height (and the width), or
// the largest 4:3 size that does when none of those does; never less than
// 320x240.
void FirstWindowSize(int usableW, int usableH, int& w, int& h);

}  // namespace window::placement
