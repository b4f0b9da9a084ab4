// The headless PC with a person at it, as at a window: its pictures are
// shown, keys can come from outside the key script, and what the person
// does (keys, buttons) happens in the program's idle waits. The clock, the
// speaker, the console and the picture kept are the headless backend's.
// Header only: the browser tests' web_frame uses it without GoogleTest.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/host/headless.h"
#include "platform/pc/backend.h"

namespace testing_support {

struct Attended final : pc::Backend {
    std::unique_ptr<pc::Backend> inner;
    // The person's part of an idle wait, given the headless backend to let
    // the time pass on (its Idle) where it does.
    std::function<void(pc::Backend& headless, std::uint32_t maxMicros)> idle;
    bool sleepsUntilInput = false;  // the PC may leave it idle until input comes

    explicit Attended(host::HeadlessRecord* record) : inner(host::MakeHeadlessBackend(record)) {}

    void GraphicsMode(bool on) override { inner->GraphicsMode(on); }
    void Present(const pc::Picture& picture) override { inner->Present(picture); }
    bool ShowsPictures() override { return true; }
    void Pump() override {}
    void Idle(std::uint32_t maxMicros) override { idle ? idle(*inner, maxMicros) : inner->Idle(maxMicros); }
    bool SleepsUntilInput() override { return sleepsUntilInput; }
    bool CanDeliverKeys() override { return true; }
    std::uint64_t Microseconds() override { return inner->Microseconds(); }
    void Sleep(std::uint32_t ms) override { inner->Sleep(ms); }
    void Tone(std::uint16_t hz) override { inner->Tone(hz); }
    void ConsoleWrite(std::string_view text) override { inner->ConsoleWrite(text); }
    void ConsoleColour(std::uint8_t colour) override { inner->ConsoleColour(colour); }
    void ConsoleClear() override { inner->ConsoleClear(); }
};

}  // namespace testing_support
