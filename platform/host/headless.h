// A backend with no devices: memory only, virtual time, nothing shown. Input
// comes from the PC's script (platform/host/script.h). The real programs run on
// it unchanged; a test reads back what it recorded.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/pc/backend.h"

namespace host {

struct HeadlessRecord {
    std::vector<std::uint16_t> tones;  // every speaker request in order; 0 is silence
    std::string console;               // text written; a colour change as "\x1b[<n>]"
    long presents = 0;
    // The presents count as watched, as in a window: a program that draws
    // only for the eye then draws every step (pc::PresentCanHappen).
    bool watched = false;
    std::vector<std::uint8_t> shownFrame;           // the frame as last presented
    std::array<std::uint32_t, 256> shownColours{};  // the colours it was shown with
    bool shownCursor = false;
    int cursorX = 0, cursorY = 0;
};

// `record` may be null; it must outlive the backend. `echoConsole` also
// writes the console text to standard output (the real programs' headless runs).
std::unique_ptr<pc::Backend> MakeHeadlessBackend(HeadlessRecord* record, bool echoConsole = false);

}  // namespace host
