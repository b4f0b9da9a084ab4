// The mouse module: tiledit's only access to the mouse driver.
#pragma once

#include <cstdint>

namespace mouse {

// A rectangle, both corners included: in mouse coordinates for hit regions,
// in screen pixels for boxes.
struct Rect {
    std::uint16_t x1, y1, x2, y2;
};

extern bool MouseShown;

void MouseInit();  // hidden, as the driver starts: the next MouseShow shows it
void MouseShow();
void MouseHide();
bool MouseButtonDown();
void MouseState(std::uint16_t& buttons, std::uint16_t& x, std::uint16_t& y);
bool MouseIn(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2);
inline bool MouseIn(const Rect& r) { return MouseIn(r.x1, r.y1, r.x2, r.y2); }
void MouseSetRange(std::uint16_t xmin, std::uint16_t xmax, std::uint16_t ymin, std::uint16_t ymax);
void RefreshScreen();  // MouseHide, FlipScreen, MouseShow

}  // namespace mouse
