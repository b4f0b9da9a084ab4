#include "platform/pc/keyevents.h"

#include <array>

#include "platform/pc/keys.h"

namespace pc::keyevents {

namespace {

constexpr auto First(Place p) { return static_cast<unsigned>(p); }

// The named keys from F1 to Tab stand in the order of keys::Key.
static_assert(First(Place::Tab) - First(Place::F1) == static_cast<unsigned>(keys::Key::Tab));

bool NamedKey(const KeyDown& k, keys::Key& key) {
    using keys::Key;
    const unsigned p = First(k.place);
    if (p >= First(Place::F1) && p <= First(Place::Tab)) {
        key = static_cast<Key>(p - First(Place::F1));
        return true;
    }
    if (k.place == Place::KeypadEnter) {
        key = Key::Enter;
        return true;
    }
    if (k.numLock) return false;
    // The keypad without Num Lock is the cursor block.
    switch (k.place) {
        case Place::Keypad8: key = Key::Up; return true;
        case Place::Keypad2: key = Key::Down; return true;
        case Place::Keypad4: key = Key::Left; return true;
        case Place::Keypad6: key = Key::Right; return true;
        case Place::Keypad7: key = Key::Home; return true;
        case Place::Keypad1: key = Key::End; return true;
        case Place::Keypad9: key = Key::PageUp; return true;
        case Place::Keypad3: key = Key::PageDown; return true;
        case Place::Keypad0: key = Key::Insert; return true;
        case Place::KeypadPeriod: key = Key::Delete; return true;
        default: return false;
    }
}

// The keypad's characters carry the keypad's own scan codes: 0..9 with Num
// Lock, in the order of Place.
constexpr std::array<std::uint16_t, 11> KeypadDigits = {
    0x5230, 0x4F31, 0x5032, 0x5133, 0x4B34, 0x4C35, 0x4D36, 0x4737, 0x4838, 0x4939, 0x532E,
};

std::uint16_t KeypadEntry(const KeyDown& k) {
    switch (k.place) {
        case Place::KeypadDivide: return 0x352F;
        case Place::KeypadMultiply: return 0x372A;
        case Place::KeypadMinus: return 0x4A2D;
        case Place::KeypadPlus: return 0x4E2B;
        default: break;
    }
    const unsigned p = First(k.place);
    if (!k.numLock || p < First(Place::Keypad0) || p > First(Place::KeypadPeriod)) return 0;
    return KeypadDigits[p - First(Place::Keypad0)];
}

bool IsKeypad(Place p) { return First(p) >= First(Place::KeypadEnter) && First(p) <= First(Place::KeypadOther); }

// The character a key stands for in Ctrl and Alt combinations: the layout's,
// or the US one of the key's place when the layout's is not ASCII.
char ComboChar(const KeyDown& k) {
    if (k.layoutChar >= 32 && k.layoutChar <= 126) return k.layoutChar;
    return k.usChar;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

void Emit(Decoder::Output& out, std::uint16_t entry) {
    if (entry != 0) out.keys.push_back(entry);
}

}  // namespace

void Decoder::Flush(Output& out) {
    Emit(out, pendingAlt);
    pendingAlt = 0;
    pendingAltChar = 0;
}

void Decoder::Down(const KeyDown& k, Output& out) {
    Flush(out);
    swallowText = false;
    unsigned mods = 0;
    if (k.shift) mods |= keys::Shift;
    if (k.ctrl) mods |= keys::Ctrl;
    if (k.alt) mods |= keys::Alt;

    if (k.ctrl && (k.place == Place::Pause || k.place == Place::Cancel || k.pauseSymbol)) {
        out.breakPressed = true;
        swallowText = true;
        return;
    }
    if (k.alt && (k.place == Place::Enter || k.place == Place::KeypadEnter)) {
        if (!k.repeat) out.toggleFullscreen = true;
        swallowText = true;
        return;
    }
    keys::Key key{};
    if (NamedKey(k, key)) {
        Emit(out, keys::Entry(key, mods));
        swallowText = true;
        return;
    }
    if (IsKeypad(k.place)) {
        if (!k.ctrl && !k.alt) Emit(out, KeypadEntry(k));
        swallowText = true;
        return;
    }
    const char c = ComboChar(k);
    if (c == 0) return;
    if (k.alt && !k.ctrl) {
        // Held back until its text, if any, shows what the layout made of it.
        pendingAlt = keys::AltEntry(c);
        pendingAltChar = c;
        return;
    }
    if (k.ctrl) {
        // Ctrl+Alt+key gives nothing on the PC.
        if (!k.alt) Emit(out, keys::CtrlEntry(c));
        swallowText = true;
    }
    // A plain key: its character comes with the text event.
}

void Decoder::Text(const char* text, Output& out) {
    if (swallowText) {
        swallowText = false;
        return;
    }
    if (pendingAltChar != 0 || pendingAlt != 0) {
        const bool itself = text[0] != 0 && text[1] == 0 && Lower(text[0]) == Lower(pendingAltChar);
        const std::uint16_t alt = pendingAlt;
        pendingAlt = 0;
        pendingAltChar = 0;
        if (itself) {
            Emit(out, alt);
            return;
        }
    }
    for (const char* p = text; *p != 0; ++p) {
        const auto u = static_cast<unsigned char>(*p);
        if (u >= 32 && u < 127) Emit(out, keys::CharEntry(*p));
    }
}

}  // namespace pc::keyevents
