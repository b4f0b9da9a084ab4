// A desktop's or a page's key events as BIOS keyboard entries. The window
// and the page each name the key's place on the keyboard, the layout's
// character for it and the modifiers held, and this decoder gives the
// entries, the way the terminal's KeyDecoder turns bytes into them. A key
// with Alt waits for its text: the letter itself means Alt+letter, anything
// else was AltGr typing a character of the layout. A key taken whole (named
// keys, the keypad, Ctrl combinations) swallows the text it produces. Only
// ASCII text is typed; the rest would need the PC's code page. Pure: the
// caller applies the output.
#pragma once

#include <cstdint>
#include <vector>

namespace pc::keyevents {

// The keys that the decoder tells apart by their place; any other key is
// known only by its character.
enum class Place : std::uint8_t {
    Other,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Up, Down, Left, Right, Home, End, PageUp, PageDown, Insert, Delete,
    Enter, Escape, Backspace, Tab,
    Pause, Cancel,  // with Ctrl, the break
    KeypadEnter,
    Keypad0, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
    KeypadPeriod, KeypadDivide, KeypadMultiply, KeypadMinus, KeypadPlus,
    KeypadOther,  // a keypad key with no PC meaning of its own
};

struct KeyDown {
    Place place = Place::Other;
    // The layout's character for the key without Shift (32..126), or 0.
    char layoutChar = 0;
    // The character of the key's place on a US keyboard for the letters
    // and the top row's digits, or 0.
    char usChar = 0;
    bool shift = false, ctrl = false, alt = false, numLock = false;
    bool repeat = false;
    // Ctrl+Break: the key's own symbol as the layout names it.
    bool pauseSymbol = false;
};

struct Decoder {
    struct Output {
        std::vector<std::uint16_t> keys;  // (scan << 8) | character, in order
        bool breakPressed = false;        // Ctrl+Break
        bool toggleFullscreen = false;    // Alt+Enter, not repeated
    };
    void Down(const KeyDown& key, Output& out);
    void Text(const char* text, Output& out);
    // The end of a batch of events: an Alt key whose text never came was Alt+key.
    void Flush(Output& out);

    std::uint16_t pendingAlt = 0;
    char pendingAltChar = 0;
    bool swallowText = false;
};

}  // namespace pc::keyevents
