#include "platform/host/headless.h"

#include <poll.h>

#include <cstdio>
#include <cstring>

#include "platform/pc/input.h"
#include "platform/pc/pc.h"
#include "platform/host/terminal.h"

namespace host {

namespace {

struct Headless final : pc::Backend {
    HeadlessRecord* record;
    bool echo;
    std::uint64_t now = 0;  // virtual microseconds

    Headless(HeadlessRecord* r, bool e) : record(r), echo(e) {}

    void GraphicsMode(bool) override {}

    void Present(const pc::Picture& picture) override {
        if (record == nullptr) return;
        ++record->presents;
        record->shownFrame.assign(picture.frame, picture.frame + pc::FrameBytes);
        record->shownColours = *picture.colours;
        record->shownCursor = picture.cursorVisible;
        record->cursorX = picture.cursorX;
        record->cursorY = picture.cursorY;
    }

    bool ShowsPictures() override { return record != nullptr && record->watched; }
    bool TakesPictures() override { return record != nullptr; }

    void Pump() override {}
    // Virtual time moves on. A real program's run waits for its key script
    // when the script has not come yet, rather than spin on an empty pipe.
    void Idle(std::uint32_t maxMicros) override {
        const std::uint32_t step = maxMicros < 1000 ? maxMicros : 1000;
        const int input = echo ? pc::WatchedInputFd() : -1;
        if (input >= 0) {
            pollfd watched{input, POLLIN, 0};
            ::poll(&watched, 1, static_cast<int>(step / 1000));
        }
        now += step;
    }
    bool CanDeliverKeys() override { return false; }
    // Every look at the clock costs a little time, so that a loop that
    // watches the clock (the retrace) always gets somewhere.
    std::uint64_t Microseconds() override { return now += 2; }
    void Sleep(std::uint32_t ms) override { now += std::uint64_t{ms} * 1000; }

    void Tone(std::uint16_t hz) override {
        if (record != nullptr) record->tones.push_back(hz);
    }

    void ConsoleWrite(std::string_view text) override {
        if (record != nullptr) record->console.append(text);
        if (echo) terminal::Write(text);
    }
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

std::unique_ptr<pc::Backend> MakeHeadlessBackend(HeadlessRecord* record, bool echoConsole) {
    return std::make_unique<Headless>(record, echoConsole);
}

}  // namespace host
