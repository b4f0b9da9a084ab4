#include "screen/mouse.h"

#include "platform/pc/pc.h"
#include "screen/video.h"

namespace mouse {

bool MouseShown = false;

namespace {

constexpr std::uint16_t ShowCursor = 1;
constexpr std::uint16_t HideCursor = 2;
constexpr std::uint16_t GetState = 3;
constexpr std::uint16_t HorizontalRange = 7;
constexpr std::uint16_t VerticalRange = 8;

void Driver(std::uint16_t function, std::uint16_t cx = 0, std::uint16_t dx = 0) {
    pc::MouseRegs regs;
    regs.ax = function;
    regs.cx = cx;
    regs.dx = dx;
    pc::MouseInterrupt(regs);
}

}  // namespace

void MouseInit() { MouseShown = false; }

// The driver counts shows and hides; the flag keeps them paired so that one
// hide always takes the cursor away, however often show was called.
void MouseShow() {
    if (MouseShown) return;
    Driver(ShowCursor);
    MouseShown = true;
}

void MouseHide() {
    if (!MouseShown) return;
    Driver(HideCursor);
    MouseShown = false;
}

bool MouseButtonDown() {
    std::uint16_t buttons = 0, x = 0, y = 0;
    MouseState(buttons, x, y);
    return buttons != 0;
}

void MouseState(std::uint16_t& buttons, std::uint16_t& x, std::uint16_t& y) {
    pc::MouseRegs regs;
    regs.ax = GetState;
    pc::MouseInterrupt(regs);
    buttons = regs.bx;
    x = regs.cx;
    y = regs.dx;
}

bool MouseIn(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2) {
    std::uint16_t buttons = 0, x = 0, y = 0;
    MouseState(buttons, x, y);
    return x1 <= x && x <= x2 && y1 <= y && y <= y2;
}

// A pair holding a 0 means "leave this axis": callers pass (0, 0) for the
// axis they do not mean to change.
void MouseSetRange(std::uint16_t xmin, std::uint16_t xmax, std::uint16_t ymin, std::uint16_t ymax) {
    if (xmin != 0 && xmax != 0) Driver(HorizontalRange, xmin, xmax);
    if (ymin != 0 && ymax != 0) Driver(VerticalRange, ymin, ymax);
}

void RefreshScreen() {
    MouseHide();
    video::FlipScreen();
    MouseShow();
}

}  // namespace mouse
