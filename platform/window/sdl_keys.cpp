// SDL's keyboard as the BIOS keyboard: each key event's place, character
// and modifiers named for the key event decoder that the page shares.
#include "platform/window/sdl_parts.h"

namespace window::sdl {

namespace {

using pc::keyevents::Place;

// Goes by the scancode, the key's physical position, so the result is the same under any keyboard
// layout. Letters, digits and whatever else has no case here come out as Place::Other and are told
// apart by their characters instead.
Place PlaceOf(SDL_Scancode sc) {
    switch (sc) {
        case SDL_SCANCODE_F1: return Place::F1;
        case SDL_SCANCODE_F2: return Place::F2;
        case SDL_SCANCODE_F3: return Place::F3;
        case SDL_SCANCODE_F4: return Place::F4;
        case SDL_SCANCODE_F5: return Place::F5;
        case SDL_SCANCODE_F6: return Place::F6;
        case SDL_SCANCODE_F7: return Place::F7;
        case SDL_SCANCODE_F8: return Place::F8;
        case SDL_SCANCODE_F9: return Place::F9;
        case SDL_SCANCODE_F10: return Place::F10;
        case SDL_SCANCODE_F11: return Place::F11;
        case SDL_SCANCODE_F12: return Place::F12;
        case SDL_SCANCODE_UP: return Place::Up;
        case SDL_SCANCODE_DOWN: return Place::Down;
        case SDL_SCANCODE_LEFT: return Place::Left;
        case SDL_SCANCODE_RIGHT: return Place::Right;
        case SDL_SCANCODE_HOME: return Place::Home;
        case SDL_SCANCODE_END: return Place::End;
        case SDL_SCANCODE_PAGEUP: return Place::PageUp;
        case SDL_SCANCODE_PAGEDOWN: return Place::PageDown;
        case SDL_SCANCODE_INSERT: return Place::Insert;
        case SDL_SCANCODE_DELETE: return Place::Delete;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_RETURN2: return Place::Enter;
        case SDL_SCANCODE_KP_ENTER: return Place::KeypadEnter;
        case SDL_SCANCODE_ESCAPE: return Place::Escape;
        case SDL_SCANCODE_BACKSPACE: return Place::Backspace;
        case SDL_SCANCODE_TAB: return Place::Tab;
        case SDL_SCANCODE_PAUSE: return Place::Pause;
        case SDL_SCANCODE_CANCEL: return Place::Cancel;
        case SDL_SCANCODE_KP_0: return Place::Keypad0;
        case SDL_SCANCODE_KP_PERIOD: return Place::KeypadPeriod;
        case SDL_SCANCODE_KP_DIVIDE: return Place::KeypadDivide;
        case SDL_SCANCODE_KP_MULTIPLY: return Place::KeypadMultiply;
        case SDL_SCANCODE_KP_MINUS: return Place::KeypadMinus;
        case SDL_SCANCODE_KP_PLUS: return Place::KeypadPlus;
        default: break;
    }
    // SDL numbers keypad 1 to 9 in a row with 0 after 9, hence the separate case for 0 above. The
    // sum needs Place::Keypad1 to Keypad9 to stay consecutive: keypad 7 is 6 past KP_1 and gives
    // Keypad1 + 6.
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9)
        return static_cast<Place>(static_cast<unsigned>(Place::Keypad1) + (sc - SDL_SCANCODE_KP_1));
    return Place::Other;
}

// The character a US keyboard has at this position, unshifted, or 0 for keys other than letters
// and digits. SDL puts the 0 key after 9, so it can't join the '1' + offset sum.
char UsCharOf(SDL_Scancode sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return static_cast<char>('a' + (sc - SDL_SCANCODE_A));
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return static_cast<char>('1' + (sc - SDL_SCANCODE_1));
    if (sc == SDL_SCANCODE_0) return '0';
    return 0;
}

}  // namespace

void KeyDecoder::KeyDown(const SDL_Keysym& ks, bool repeat, Output& out) {
    pc::keyevents::KeyDown k;
    k.place = PlaceOf(ks.scancode);
    // The range test comes before the narrowing: SDLK_F1 is 0x4000003A, and its low byte alone
    // would pass for ':'. Characters beyond ASCII give 0 too.
    k.layoutChar = ks.sym >= 32 && ks.sym <= 126 ? static_cast<char>(ks.sym) : 0;
    // Differs from layoutChar where the layout moves letters: on a French keyboard the key at the
    // US Q position has layoutChar 'a' and usChar 'q'.
    k.usChar = UsCharOf(ks.scancode);
    k.shift = (ks.mod & KMOD_SHIFT) != 0;
    k.ctrl = (ks.mod & KMOD_CTRL) != 0;
    k.alt = (ks.mod & KMOD_ALT) != 0;
    k.numLock = (ks.mod & KMOD_NUM) != 0;
    k.repeat = repeat;
    // Taken from the symbol, not the position, so a layout that puts Pause on another key is
    // noticed as well.
    k.pauseSymbol = ks.sym == SDLK_PAUSE;
    decoder.Down(k, out);
}

void KeyDecoder::Text(const char* text, Output& out) { decoder.Text(text, out); }

// Belongs after the event queue is drained, as Pump does it: earlier, the text of an Alt key could
// still be waiting in the queue.
void KeyDecoder::Flush(Output& out) { decoder.Flush(out); }

}  // namespace window::sdl
