// The OS pointer as the mouse driver's: window points mapped onto mouse
// coordinates over the shown frame, the buttons, and the OS pointer hidden
// where the driver draws its own.
#include <algorithm>
#include <cmath>

#include "platform/pc/input.h"
#include "platform/window/sdl_parts.h"

namespace pc::sdl::pointer {

namespace {

constexpr int MouseWidth = 640;  // the driver's x range in mode 0x13: two per column
constexpr int MouseHeight = 200;

std::uint16_t buttons = 0;
bool osPointerHidden = false;

// Window point -> mouse coordinates, clamped to the frame.
void ToMouse(int wx, int wy, int& mx, int& my) {
    const video::Placement& p = video::Where();
    const double px = (wx + 0.5) * p.pointScaleX - p.frame.x;
    const double py = (wy + 0.5) * p.pointScaleY - p.frame.y;
    mx = std::clamp(static_cast<int>(std::floor(px * MouseWidth / p.frame.w)), 0, MouseWidth - 1);
    my = std::clamp(static_cast<int>(std::floor(py * MouseHeight / p.frame.h)), 0, MouseHeight - 1);
}

// The OS pointer is hidden over the frame (the driver draws its own) and
// shown over the bars beside it.
void Over(int wx, int wy) {
    const video::Placement& p = video::Where();
    const double px = (wx + 0.5) * p.pointScaleX, py = (wy + 0.5) * p.pointScaleY;
    const bool inside =
        px >= p.frame.x && px < p.frame.x + p.frame.w && py >= p.frame.y && py < p.frame.y + p.frame.h;
    if (inside != osPointerHidden) {
        SDL_ShowCursor(inside ? SDL_DISABLE : SDL_ENABLE);
        osPointerHidden = inside;
    }
}

std::uint16_t BitOf(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return 1;
        case SDL_BUTTON_RIGHT: return 2;
        case SDL_BUTTON_MIDDLE: return 4;
        default: return 0;
    }
}

}  // namespace

void Moved(int wx, int wy) {
    Over(wx, wy);
    int mx = 0, my = 0;
    ToMouse(wx, wy, mx, my);
    input::PointerMoved(mx, my);
}

// The event's own place first: a button pressed after a move that was not
// reported yet is pressed where the pointer is. The place it was already at
// is no move, so the driver keeps its position.
void Button(Uint8 button, int wx, int wy, bool down) {
    const std::uint16_t bit = BitOf(button);
    if (bit == 0) return;
    Moved(wx, wy);
    const std::uint16_t now = down ? (buttons | bit) : (buttons & ~bit);
    if (now == buttons) return;
    buttons = now;
    input::Buttons(buttons);
}

// Its release will never come.
void LetGo() {
    if (buttons != 0) {
        buttons = 0;
        input::Buttons(0);
    }
}

void ShowOsPointer() {
    if (osPointerHidden) {
        SDL_ShowCursor(SDL_ENABLE);
        osPointerHidden = false;
    }
}

}  // namespace pc::sdl::pointer
