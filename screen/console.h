// The console component both programs share: keys, the text console, the
// speaker and the delay, on the BIOS keyboard, the text screen and the timer.
#pragma once

#include <cstdint>
#include <string_view>

namespace console {

void ConsoleInit();

bool KeyAvailable();        // true while a key waits; takes nothing out
std::uint8_t ReadKey();     // waits; an extended key reads as 0, then its scan code
std::uint8_t UpCase(std::uint8_t c);
void DiscardKeys();         // reads every key that waits, extended ones whole

void TextColour(std::uint8_t colour);  // 0..15
void ClearScreen();
void Write(std::string_view text);
void WriteLine(std::string_view text);

void Tone(std::uint16_t hz);  // 18 Hz or less changes nothing
void Silence();
void Delay(std::uint16_t ms);

[[noreturn]] void EndProgram(int code);

}  // namespace console
