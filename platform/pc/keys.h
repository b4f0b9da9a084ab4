// The BIOS keyboard entries of the keys that have no character of their own,
// and of the Ctrl and Alt combinations, as an enhanced keyboard's BIOS gives
// them through INT 16h function 0. The window and the terminal both name a
// key and its modifiers and take the entry from here, so that they agree.
#pragma once

#include <cstdint>

namespace pc::keys {

enum class Key : std::uint8_t {
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Up, Down, Left, Right, Home, End, PageUp, PageDown, Insert, Delete,
    Enter, Escape, Backspace, Tab,
};

// Modifier bits. The BIOS gives Alt precedence over Ctrl, Ctrl over Shift.
constexpr unsigned Shift = 1, Ctrl = 2, Alt = 4;

// (scan << 8) | character of a named key; 0 when the BIOS gives nothing.
std::uint16_t Entry(Key key, unsigned modifiers);

// Alt with a printable character: character 0 and the US scan code of the
// key that types it (Alt+X is 0x2D00; Alt+1..Alt+= are 0x7800..0x8300).
// 0 when the BIOS gives nothing.
std::uint16_t AltEntry(char c);

// Ctrl with a printable character: Ctrl+A..Ctrl+Z are characters 1..26 with
// the letter's scan code, and the few punctuation keys that have a control
// character. 0 when the BIOS gives nothing.
std::uint16_t CtrlEntry(char c);

// A printable character (32..126) as typed: its US scan code and itself.
std::uint16_t CharEntry(char c);

}  // namespace pc::keys
