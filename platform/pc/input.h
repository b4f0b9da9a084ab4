// How backends and the terminal feed the emulated PC. Only code in platform/
// and tests call these; the programs see the results through pc.h.
#pragma once

#include <cstdint>

namespace pc::input {

constexpr int KeyBufferSize = 15;  // the BIOS buffer holds 15 keys, the rest are dropped

void PushKey(std::uint16_t entry);  // (scan code << 8) | character
void PushBreak();  // Ctrl+Break, Ctrl+C at the terminal, SIGINT; async-signal-safe
// Where the pointer is, in mouse coordinates before the range clamp. The
// driver's position follows only when this is a move: the same place again
// (as a button event reports it) leaves the position where a range put it.
void PointerMoved(int x, int y);
// A change of the held buttons. Changes are taken one per poll of mouse
// function 3, so a press is always seen before its release; those that come
// while the program reads only the keyboard are dropped, and the buttons then
// read as they are now.
void Buttons(std::uint16_t buttons);
// The window's close button. The program chooses what it means (closing.h).
void CloseRequested();

}  // namespace pc::input

namespace pc {

// Boot's switch for keys from the terminal in raw mode (platform/host/terminal.h).
void EnableTerminalInput();

// The descriptor of the terminal or key script that the PC reads (-1 when
// none), for a backend to wake on while it idles.
int WatchedInputFd();

}  // namespace pc
