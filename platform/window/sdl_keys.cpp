// SDL's keyboard as the BIOS keyboard: key events and the layout's text in,
// BIOS entries out, with Alt told from AltGr by the text that follows.
#include "platform/pc/keys.h"
#include "platform/window/sdl_parts.h"

namespace pc::sdl {

namespace {

// Goes by the key's place (scancode), so the layout has no say in it. On false, `key` is left as
// it was and KeyDown goes on to the keypad and then the characters.
bool NamedKey(const SDL_Keysym& ks, keys::Key& key) {
    using keys::Key;
    const bool numLock = (ks.mod & KMOD_NUM) != 0;
    switch (ks.scancode) {
        case SDL_SCANCODE_F1: key = Key::F1; return true;
        case SDL_SCANCODE_F2: key = Key::F2; return true;
        case SDL_SCANCODE_F3: key = Key::F3; return true;
        case SDL_SCANCODE_F4: key = Key::F4; return true;
        case SDL_SCANCODE_F5: key = Key::F5; return true;
        case SDL_SCANCODE_F6: key = Key::F6; return true;
        case SDL_SCANCODE_F7: key = Key::F7; return true;
        case SDL_SCANCODE_F8: key = Key::F8; return true;
        case SDL_SCANCODE_F9: key = Key::F9; return true;
        case SDL_SCANCODE_F10: key = Key::F10; return true;
        case SDL_SCANCODE_F11: key = Key::F11; return true;
        case SDL_SCANCODE_F12: key = Key::F12; return true;
        case SDL_SCANCODE_UP: key = Key::Up; return true;
        case SDL_SCANCODE_DOWN: key = Key::Down; return true;
        case SDL_SCANCODE_LEFT: key = Key::Left; return true;
        case SDL_SCANCODE_RIGHT: key = Key::Right; return true;
        case SDL_SCANCODE_HOME: key = Key::Home; return true;
        case SDL_SCANCODE_END: key = Key::End; return true;
        case SDL_SCANCODE_PAGEUP: key = Key::PageUp; return true;
        case SDL_SCANCODE_PAGEDOWN: key = Key::PageDown; return true;
        case SDL_SCANCODE_INSERT: key = Key::Insert; return true;
        case SDL_SCANCODE_DELETE: key = Key::Delete; return true;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_RETURN2:
        case SDL_SCANCODE_KP_ENTER: key = Key::Enter; return true;
        case SDL_SCANCODE_ESCAPE: key = Key::Escape; return true;
        case SDL_SCANCODE_BACKSPACE: key = Key::Backspace; return true;
        case SDL_SCANCODE_TAB: key = Key::Tab; return true;
        default: break;
    }
    // With Num Lock on, the keypad digits and the point are characters: KeyDown takes them from
    // KeypadEntry once this has returned false.
    if (numLock) return false;
    // The keypad without Num Lock is the cursor block.
    switch (ks.scancode) {
        case SDL_SCANCODE_KP_8: key = Key::Up; return true;
        case SDL_SCANCODE_KP_2: key = Key::Down; return true;
        case SDL_SCANCODE_KP_4: key = Key::Left; return true;
        case SDL_SCANCODE_KP_6: key = Key::Right; return true;
        case SDL_SCANCODE_KP_7: key = Key::Home; return true;
        case SDL_SCANCODE_KP_1: key = Key::End; return true;
        case SDL_SCANCODE_KP_9: key = Key::PageUp; return true;
        case SDL_SCANCODE_KP_3: key = Key::PageDown; return true;
        case SDL_SCANCODE_KP_0: key = Key::Insert; return true;
        case SDL_SCANCODE_KP_PERIOD: key = Key::Delete; return true;
        default: return false;
    }
}

// The keypad's characters carry the keypad's own scan codes.
std::uint16_t KeypadEntry(const SDL_Keysym& ks) {
    const bool numLock = (ks.mod & KMOD_NUM) != 0;
    switch (ks.scancode) {
        // The scan code is the high byte and the character the low one: 0x352F is scan 0x35 with
        // '/' (0x2F). The four operators give the same entry whatever Num Lock says.
        case SDL_SCANCODE_KP_DIVIDE: return 0x352F;
        case SDL_SCANCODE_KP_MULTIPLY: return 0x372A;
        case SDL_SCANCODE_KP_MINUS: return 0x4A2D;
        case SDL_SCANCODE_KP_PLUS: return 0x4E2B;
        default: break;
    }
    // 0 means no entry, and Emit drops it. Keypad 5 without Num Lock ends here, as NamedKey has no
    // cursor key for it, so it types nothing.
    if (!numLock) return 0;
    switch (ks.scancode) {
        case SDL_SCANCODE_KP_7: return 0x4737;
        case SDL_SCANCODE_KP_8: return 0x4838;
        case SDL_SCANCODE_KP_9: return 0x4939;
        case SDL_SCANCODE_KP_4: return 0x4B34;
        case SDL_SCANCODE_KP_5: return 0x4C35;
        case SDL_SCANCODE_KP_6: return 0x4D36;
        case SDL_SCANCODE_KP_1: return 0x4F31;
        case SDL_SCANCODE_KP_2: return 0x5032;
        case SDL_SCANCODE_KP_3: return 0x5133;
        case SDL_SCANCODE_KP_0: return 0x5230;
        case SDL_SCANCODE_KP_PERIOD: return 0x532E;
        default: return 0;
    }
}

// Relies on SDL numbering the keypad from divide to period without a gap. Enter lies in that range
// too, but NamedKey has taken it before KeyDown asks.
bool IsKeypad(SDL_Scancode sc) { return sc >= SDL_SCANCODE_KP_DIVIDE && sc <= SDL_SCANCODE_KP_PERIOD; }

// The character a key stands for in Ctrl and Alt combinations: the layout's,
// or the US one of the key's place when the layout's is not ASCII.
char ComboChar(const SDL_Keysym& ks) {
    // On a Russian layout the key at A's place has sym 0x444, which fails this test, and the
    // scancode below gives 'a'.
    if (ks.sym >= 32 && ks.sym <= 126) return static_cast<char>(ks.sym);
    if (ks.scancode >= SDL_SCANCODE_A && ks.scancode <= SDL_SCANCODE_Z)
        return static_cast<char>('a' + (ks.scancode - SDL_SCANCODE_A));
    if (ks.scancode >= SDL_SCANCODE_1 && ks.scancode <= SDL_SCANCODE_9)
        return static_cast<char>('1' + (ks.scancode - SDL_SCANCODE_1));
    // SDL numbers the 0 key after 9, so it cannot join the run above: '1' + 9 would be ':'.
    if (ks.scancode == SDL_SCANCODE_0) return '0';
    return 0;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

void Emit(KeyDecoder::Output& out, std::uint16_t entry) {
    if (entry != 0) out.keys.push_back(entry);
}

}  // namespace

// Clearing both fields makes a second call harmless. KeyDown calls this before each key, and the
// backend at the end of each pump, so an Alt key is not held from one pump to the next.
void KeyDecoder::Flush(Output& out) {
    Emit(out, pendingAlt);
    pendingAlt = 0;
    pendingAltChar = 0;
}

void KeyDecoder::KeyDown(const SDL_Keysym& ks, bool repeat, Output& out) {
    // The held Alt key came first, so its entry must go out before anything this key adds.
    Flush(out);
    // A key such as F1 sets the flag but brings no text. Left set, it would eat the character of
    // the next plain key.
    swallowText = false;
    unsigned mods = 0;
    if (ks.mod & KMOD_SHIFT) mods |= keys::Shift;
    if (ks.mod & KMOD_CTRL) mods |= keys::Ctrl;
    if (ks.mod & KMOD_ALT) mods |= keys::Alt;

    if ((mods & keys::Ctrl) && (ks.scancode == SDL_SCANCODE_PAUSE || ks.sym == SDLK_PAUSE ||
                                ks.scancode == SDL_SCANCODE_CANCEL)) {
        out.breakPressed = true;
        swallowText = true;
        return;
    }
    // Has to come before NamedKey, which would turn Enter into an ordinary entry. A repeat is
    // still taken here, so holding the keys toggles once and types nothing.
    if ((mods & keys::Alt) && (ks.scancode == SDL_SCANCODE_RETURN || ks.scancode == SDL_SCANCODE_KP_ENTER)) {
        if (!repeat) out.toggleFullscreen = true;
        swallowText = true;
        return;
    }
    keys::Key key{};
    if (NamedKey(ks, key)) {
        Emit(out, keys::Entry(key, mods));
        swallowText = true;
        return;
    }
    if (IsKeypad(ks.scancode)) {
        // With Ctrl or Alt down these keys give no entry, yet their text is still swallowed below.
        if ((mods & (keys::Ctrl | keys::Alt)) == 0) Emit(out, KeypadEntry(ks));
        swallowText = true;
        return;
    }
    const char c = ComboChar(ks);
    if (c == 0) return;
    const bool ctrl = (mods & keys::Ctrl) != 0, alt = (mods & keys::Alt) != 0;
    if (alt && !ctrl) {
        // Held back until its text, if any, shows what the layout made of it.
        pendingAlt = keys::AltEntry(c);
        // Never 0 here, so Text sees that a key is held even if AltEntry gave no entry for it.
        pendingAltChar = c;
        return;
    }
    if (ctrl) {
        // Ctrl+Alt+key gives nothing on the PC.
        if (!alt) Emit(out, keys::CtrlEntry(c));
        swallowText = true;
    }
    // A plain key: its character comes with the text event.
}

void KeyDecoder::Text(const char* text, Output& out) {
    if (swallowText) {
        swallowText = false;
        return;
    }
    if (pendingAltChar != 0 || pendingAlt != 0) {
        // With 'q' held, the text "q" or "Q" (Shift or Caps Lock) confirms Alt+Q and the held
        // entry goes out. The text "@" does not match: the held entry is dropped and '@' is typed
        // by the loop below.
        const bool itself = text[0] != 0 && text[1] == 0 && Lower(text[0]) == Lower(pendingAltChar);
        const std::uint16_t alt = pendingAlt;
        // Cleared whichever way the test went, or the next Flush would send the Alt entry as well.
        pendingAlt = 0;
        pendingAltChar = 0;
        if (itself) {
            Emit(out, alt);
            return;
        }
    }
    for (const char* p = text; *p != 0; ++p) {
        // SDL's text is UTF-8, where every byte of a character beyond ASCII is 128 or more. Such a
        // character is dropped whole, with no stray bytes typed, while ASCII around it still goes
        // through.
        const auto u = static_cast<unsigned char>(*p);
        if (u >= 32 && u < 127) Emit(out, keys::CharEntry(*p));
    }
}

}  // namespace pc::sdl
