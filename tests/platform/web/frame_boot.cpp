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
#include "tests/support/attended.h"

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

}  // namespace

namespace host {

bool RealTime() { return false; }

bool Boot(const char*, const pc::WindowSettings&, KeysNeeded) {
    const char* keys = std::getenv("WEB_FRAME_KEYS");
    std::ifstream in(keys != nullptr ? keys : "", std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    Script script;
    DecodeKeyScript(bytes.data(), bytes.size(), script);
    // A person at it who types the next key whenever the program waits for one.
    std::deque<std::uint16_t> typed;
    for (const Script::Step& step : script.steps) typed.push_back(step.key);
    auto typist = std::make_unique<testing_support::Attended>(&record);
    typist->sleepsUntilInput = true;
    typist->idle = [keys = std::move(typed)](pc::Backend& headless, std::uint32_t maxMicros) mutable {
        if (maxMicros != pc::Backend::NothingDue) return headless.Idle(maxMicros);
        if (keys.empty()) {
            WriteFrame();
            std::_Exit(0);
        }
        pc::input::PushKey(keys.front());
        keys.pop_front();
    };
    record.watched = true;
    pc::Install(std::move(typist));
    return true;
}

int BootFailureExitCode() { return NoDisplayExitCode; }

}  // namespace host
