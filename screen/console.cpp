#include "screen/console.h"

#include "platform/pc/pc.h"

namespace console {

namespace {
// The scan code of an extended key, handed out by the second read.
bool scanPending = false;
std::uint8_t pendingScan = 0;
}  // namespace

void ConsoleInit() {
    scanPending = false;
    pendingScan = 0;
}

bool KeyAvailable() { return scanPending || pc::KeyWaiting(); }

namespace {
// The break: everything typed ahead is dropped, and the run ends.
void EndOnBreak() {
    if (!pc::BreakPending()) return;
    while (pc::KeyWaiting()) pc::WaitKey();
    pc::ClearBreak();
    pc::ConsoleWrite("^C\n");
    EndProgram(255);
}
}  // namespace

std::uint8_t ReadKey() {
    if (scanPending) {
        // The scan code is the second read; a break noted since the first
        // still ends the run here.
        EndOnBreak();
        scanPending = false;
        return pendingScan;
    }
    std::uint16_t entry = pc::WaitKey();
    EndOnBreak();
    const auto character = static_cast<std::uint8_t>(entry & 0xFF);
    if (character == 0) {
        scanPending = true;
        pendingScan = static_cast<std::uint8_t>(entry >> 8);
    }
    return character;
}

void DiscardKeys() {
    while (KeyAvailable()) ReadKey();
}

std::uint8_t UpCase(std::uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 32) : c; }

void TextColour(std::uint8_t colour) { pc::ConsoleColour(colour); }
void ClearScreen() { pc::ConsoleClear(); }
void Write(std::string_view text) { pc::ConsoleWrite(text); }

void WriteLine(std::string_view text) {
    pc::ConsoleWrite(text);
    pc::ConsoleWrite("\n");
}

// The timer cannot divide down to 18 Hz or less; such a request leaves the
// speaker as it was.
void Tone(std::uint16_t hz) {
    if (hz > 18) pc::SpeakerTone(hz);
}

void Silence() { pc::SpeakerOff(); }
void Delay(std::uint16_t ms) { pc::Sleep(ms); }

void EndProgram(int code) { pc::Terminate(code); }

}  // namespace console
