// Start-up to the first shown editor frame: the real tiledit on the desktop
// backend, its start-up key typed at once, timed from the start of main to
// the first present that shows the editor's panel. The backend is wrapped so
// that the time of each present can be seen; then Esc leaves the editor.
#include <chrono>
#include <cstdio>
#include <string>

#include "editor/startup.h"
#include "platform/boot.h"
#include "platform/closing.h"
#include "platform/desktop.h"
#include "platform/input.h"
#include "platform/install.h"
#include "platform/pc.h"

namespace {

const auto started = std::chrono::steady_clock::now();

struct Timed final : pc::Backend {
    std::unique_ptr<pc::Backend> inner;
    bool seen = false;
    explicit Timed(std::unique_ptr<pc::Backend> b) : inner(std::move(b)) {}
    void GraphicsMode(bool on) override { inner->GraphicsMode(on); }
    void Present(const pc::Picture& picture) override {
        inner->Present(picture);
        if (!seen && picture.frame[90 * pc::FrameWidth + 250] == 253) {  // the panel is up
            seen = true;
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
            std::fprintf(stderr, "first editor frame after %.1f ms\n", ms);
            pc::input::PushKey(0x011B);
        }
    }
    void Pump() override { inner->Pump(); }
    void Idle(std::uint32_t maxMicros) override { inner->Idle(maxMicros); }
    bool CanDeliverKeys() override { return true; }
    std::uint64_t Microseconds() override { return inner->Microseconds(); }
    void Sleep(std::uint32_t ms) override { inner->Sleep(ms); }
    void Tone(std::uint16_t hz) override { inner->Tone(hz); }
    void ConsoleWrite(std::string_view t) override { inner->ConsoleWrite(t); }
    void ConsoleColour(std::uint8_t c) override { inner->ConsoleColour(c); }
    void ConsoleClear() override { inner->ConsoleClear(); }
};

}  // namespace

int main(int argc, char** argv) {
    std::string why;
    auto desktop = pc::MakeDesktopBackend("tiledit", &why);
    if (!desktop) {
        std::fprintf(stderr, "startup_time: no display: %s\n", why.c_str());
        return pc::NoDisplayExitCode;
    }
    pc::Install(std::make_unique<Timed>(std::move(desktop)), pc::Script::Open().Char(' '));
    pc::SetCloseMeans(pc::CloseMeans::Request);
    try {
        startup::RunTiledit(argc, argv);
    } catch (const pc::ProgramEnd& end) {
        return end.code;
    }
}
