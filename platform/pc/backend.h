// What a backend puts beneath the emulated PC: a place to show the frame, a
// source of keys, pointer and time, a speaker and a text console. The PC
// (platform/pc/pcstate.h) owns all state a program can see; a backend only
// delivers events and shows what it is given.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace pc {

// Columns [left, right) of a frame row; empty when left == right.
struct RowSpan {
    std::uint16_t left = 0, right = 0;
};

// The picture as the program left it, handed to Present.
struct Picture {
    const std::uint8_t* frame;                      // FrameBytes palette indices
    const std::array<std::uint32_t, 256>* colours;  // ARGB8888, from the DAC
    bool cursorVisible;
    int cursorX, cursorY;  // in frame pixels
    // One span a row: the columns whose indices may differ from those of
    // the picture presented before, the rest being the same; null when any
    // pixel may.
    const RowSpan* changed = nullptr;
};

// What a backend reports when the PC asks it for news.
struct PointerState {
    int x = 0, y = 0;               // mouse coordinates, 0..639 and 0..199, before the range clamp
    std::uint16_t buttons = 0;      // bit 0 left, 1 right, 2 middle
};

struct Backend {
    virtual ~Backend() = default;

    // Mode 0x13 was set (true) or left for the text console (false).
    virtual void GraphicsMode(bool on) = 0;
    // Shows the picture; the PC calls this at most once per display refresh.
    virtual void Present(const Picture& picture) = 0;
    // Whether what Present shows reaches anyone (a window does; a backend
    // that only keeps the frame in memory does not).
    virtual bool ShowsPictures() { return true; }
    // Whether Present does anything at all (a backend that neither shows nor
    // keeps the picture is not handed one, nor is the frame copied for it).
    virtual bool TakesPictures() { return true; }

    // Takes in pending OS events: keys go to the PC's keyboard buffer through
    // pc::input, pointer moves and buttons likewise. Never blocks.
    virtual void Pump() = 0;
    // An idle poll: waits until something happens (an OS event, input on
    // pc::WatchedInputFd()) or for at most maxMicros.
    // maxMicros is NothingDue when nothing is due at all: a backend that
    // SleepsUntilInput then waits for input alone.
    virtual void Idle(std::uint32_t maxMicros) = 0;
    static constexpr std::uint32_t NothingDue = 0xFFFFFFFFu;
    // Whether the PC may leave the backend idle until input comes (a real
    // clock); a backend of virtual time is woken on the PC's own schedule.
    virtual bool SleepsUntilInput() { return false; }
    // Whether keys can still come from somewhere other than the key script
    // (a window that is open and can take keys).
    virtual bool CanDeliverKeys() = 0;

    virtual std::uint64_t Microseconds() = 0;  // monotonic
    virtual void Sleep(std::uint32_t ms) = 0;

    virtual void Tone(std::uint16_t hz) = 0;  // 0: silence

    virtual void ConsoleWrite(std::string_view text) = 0;
    virtual void ConsoleColour(std::uint8_t colour) = 0;
    virtual void ConsoleClear() = 0;

    // The window's title, where there is a window.
    virtual void Title(std::string_view) {}
};

}  // namespace pc
