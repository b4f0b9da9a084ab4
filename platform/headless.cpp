/*
 * Runs a program with no window: time is a counter that moves on only when the clock is read or a
 * wait is asked for, so waits cost no real time. Pictures, tones and console output go to an
 * optional record, and console output can also be echoed to the terminal.
 */
#include "platform/headless.h"

#include <cstdio>
#include <cstring>

#include "platform/terminal.h"

namespace pc {

namespace {

struct Headless final : Backend {
    // May be null, which turns recording off; it is not owned, so it must outlive the backend.
    HeadlessRecord* record;
    bool echo;
    std::uint64_t now = 0;  // virtual microseconds

    Headless(HeadlessRecord* r, bool e) : record(r), echo(e) {}

    void GraphicsMode(bool) override {}

    void Present(const Picture& picture) override {
        if (record == nullptr) return;
        ++record->presents;
        // Copies the 64000 elements, so later drawing into the frame leaves the record unchanged.
        record->shownFrame.assign(picture.frame, picture.frame + 64000);
        record->shownColours = *picture.colours;
        record->shownCursor = picture.cursorVisible;
        record->cursorX = picture.cursorX;
        record->cursorY = picture.cursorY;
    }

    void Pump() override {}
    // Nobody waits here: virtual time simply moves on.
    void Idle(std::uint32_t maxMicros) override { now += maxMicros < 1000 ? maxMicros : 1000; }
    bool CanDeliverKeys() override { return false; }
    // Every look at the clock costs a little time, so that a loop that
    // watches the clock (the retrace) always gets somewhere.
    std::uint64_t Microseconds() override { return now += 2; }
    // Widened before multiplying: from 4294968 ms on, the product would wrap in 32 bits.
    void Sleep(std::uint32_t ms) override { now += std::uint64_t{ms} * 1000; }

    void Tone(std::uint16_t hz) override {
        if (record != nullptr) record->tones.push_back(hz);
    }

    void ConsoleWrite(std::string_view text) override {
        if (record != nullptr) record->console.append(text);
        if (echo) terminal::Write(text);
    }
    // Recorded as a marker in the text, so colour 7 adds ESC, then "[7]".
    void ConsoleColour(std::uint8_t colour) override {
        if (record != nullptr) record->console += "\x1b[" + std::to_string(colour) + "]";
        if (echo) terminal::Colour(colour);
    }
    void ConsoleClear() override {
        if (record != nullptr) record->console += "\x1b[clear]";
        if (echo) terminal::Clear();
    }
};

}  // namespace

std::unique_ptr<Backend> MakeHeadlessBackend(HeadlessRecord* record, bool echoConsole) {
    return std::make_unique<Headless>(record, echoConsole);
}

}  // namespace pc
