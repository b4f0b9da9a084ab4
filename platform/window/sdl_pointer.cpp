// The OS pointer as the mouse driver's: window points mapped onto mouse
// coordinates over the shown frame, the buttons, and the OS pointer hidden
// where the driver draws its own.
#include "platform/pc/input.h"
#include "platform/window/sdl_parts.h"
#include "platform/window/sdl_state.h"

namespace window::sdl::pointer {

namespace {

// The OS pointer is hidden over the frame (the driver draws its own) and
// shown over the bars beside it.
void Over(int wx, int wy) {
    PointerState& p = S().pointer;
    const bool inside = video::InGraphics() && placement::OverFrame(video::Where(), wx, wy);
    if (inside != p.osPointerHidden) {
        SDL_ShowCursor(inside ? SDL_DISABLE : SDL_ENABLE);
        p.osPointerHidden = inside;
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
    placement::ToMouse(video::Where(), wx, wy, mx, my);
    pc::input::PointerMoved(mx, my);
}

// The event's own place first: a button pressed after a move that was not
// reported yet is pressed where the pointer is. The place it was already at
// is no move, so the driver keeps its position.
void Button(Uint8 button, int wx, int wy, bool down) {
    const std::uint16_t bit = BitOf(button);
    if (bit == 0) return;
    Moved(wx, wy);
    std::uint16_t& buttons = S().pointer.buttons;
    const std::uint16_t now = down ? (buttons | bit) : (buttons & ~bit);
    if (now == buttons) return;
    buttons = now;
    pc::input::Buttons(buttons);
}

// A release that happened while another window had the pointer (or the
// focus) never reaches this one: the buttons that SDL's global state says
// are up are let go. A button is never pressed here, only where it was.
void TakeRealButtons() {
    const Uint32 real = SDL_GetGlobalMouseState(nullptr, nullptr);
    std::uint16_t held = 0;
    for (Uint8 b : {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE})
        if (real & SDL_BUTTON(b)) held |= BitOf(b);
    std::uint16_t& buttons = S().pointer.buttons;
    const std::uint16_t now = buttons & held;
    if (now == buttons) return;
    buttons = now;
    pc::input::Buttons(buttons);
}

// Its release will never come.
void LetGo() {
    std::uint16_t& buttons = S().pointer.buttons;
    if (buttons != 0) {
        buttons = 0;
        pc::input::Buttons(0);
    }
}

void ShowOsPointer() {
    PointerState& p = S().pointer;
    if (p.osPointerHidden) {
        SDL_ShowCursor(SDL_ENABLE);
        p.osPointerHidden = false;
    }
}

}  // namespace window::sdl::pointer
