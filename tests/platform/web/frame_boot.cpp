// web_frame: tiledit's own main on the headless PC, for the browser tests.
// The keys of a key script (its bytes as a key script on standard input
// gives them) from the file named by WEB_FRAME_KEYS are typed one at a time
// as the browser test types them: each when the program waits for input
// with nothing else due. Once they are all taken and the program waits
// again, the frame it shows, in the colours it is shown with, goes as
// 320x200 RGBA bytes into WEB_FRAME_OUT, every speaker request of the run
// (in hertz, 0 for silence) one a line into WEB_FRAME_TONES when it is set,
// and the run ends. The page's canvas must show the same pixels after the
// same keys, and its speaker have had the same requests.
//
//   WEB_FRAME_KEYS=keys WEB_FRAME_OUT=frame.rgba web_frame demo
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/host/boot.h"
#include "platform/host/headless.h"
#include "platform/pc/input.h"
#include "platform/pc/install.h"
#include "platform/pc/pc.h"

namespace {

host::HeadlessRecord record;

void WriteFrame() {
    const char* out = std::getenv("WEB_FRAME_OUT");
    if (out == nullptr || record.shownFrame.size() != pc::FrameBytes) return;
    std::vector<char> rgba;
    rgba.reserve(pc::FrameBytes * 4);
    for (const std::uint8_t index : record.shownFrame) {
        const std::uint32_t c = record.shownColours[index];
        rgba.insert(rgba.end(), {static_cast<char>(c >> 16), static_cast<char>(c >> 8), static_cast<char>(c),
                                 static_cast<char>(0xFF)});
    }
    std::ofstream(out, std::ios::binary).write(rgba.data(), static_cast<std::streamsize>(rgba.size()));
    if (const char* tones = std::getenv("WEB_FRAME_TONES")) {
        std::ofstream list(tones);
        for (const std::uint16_t hz : record.tones) list << hz << '\n';
    }
}

// The headless backend with a person at it who types the next key whenever
// the program waits for one.
struct Typist final : pc::Backend {
    std::unique_ptr<pc::Backend> inner = host::MakeHeadlessBackend(&record);
    std::deque<std::uint16_t> keys;

    void GraphicsMode(bool on) override { inner->GraphicsMode(on); }
    void Present(const pc::Picture& picture) override { inner->Present(picture); }
    bool ShowsPictures() override { return true; }
    void Pump() override {}
    void Idle(std::uint32_t maxMicros) override {
        if (maxMicros != NothingDue) return inner->Idle(maxMicros);
        if (keys.empty()) {
            WriteFrame();
            std::_Exit(0);
        }
        pc::input::PushKey(keys.front());
        keys.pop_front();
    }
    bool SleepsUntilInput() override { return true; }
    bool CanDeliverKeys() override { return true; }
    std::uint64_t Microseconds() override { return inner->Microseconds(); }
    void Sleep(std::uint32_t ms) override { inner->Sleep(ms); }
    void Tone(std::uint16_t hz) override { inner->Tone(hz); }
    void ConsoleWrite(std::string_view text) override { inner->ConsoleWrite(text); }
    void ConsoleColour(std::uint8_t colour) override { inner->ConsoleColour(colour); }
    void ConsoleClear() override { inner->ConsoleClear(); }
};

}  // namespace

namespace host {

bool RealTime() { return false; }

bool Boot(const char*, const pc::WindowSettings&, KeysNeeded) {
    const char* keys = std::getenv("WEB_FRAME_KEYS");
    std::ifstream in(keys != nullptr ? keys : "", std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    Script script;
    DecodeKeyScript(bytes.data(), bytes.size(), script);
    auto typist = std::make_unique<Typist>();
    for (const Script::Step& step : script.steps) typist->keys.push_back(step.key);
    record.watched = true;
    pc::Install(std::move(typist));
    return true;
}

int BootFailureExitCode() { return NoDisplayExitCode; }

}  // namespace host
