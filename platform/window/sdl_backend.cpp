// The desktop backend on SDL2: SDL started and stopped, its events dispatched
// to the display, the pointer and the key decoder, and the Backend that the
// PC sees (the text console is the terminal).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#if defined(__x86_64__)
#include <x86intrin.h>
#endif

#include "platform/window/compose_cache.h"
#include "platform/window/desktop.h"
#include "platform/pc/input.h"
#include "platform/window/sdl_parts.h"
#include "platform/window/sdl_state.h"
#include "platform/host/terminal.h"

namespace window::sdl {

namespace {

void Apply(const KeyDecoder::Output& out) {
    for (std::uint16_t entry : out.keys) pc::input::PushKey(entry);
    if (out.breakPressed) pc::input::PushBreak();
    if (out.toggleFullscreen) video::ToggleFullscreen();
}

void KeyDown(const SDL_KeyboardEvent& e) {
    KeyDecoder::Output out;
    S().events.keyDecoder.KeyDown(e.keysym, e.repeat != 0, out);
    Apply(out);
}

void TextInput(const SDL_TextInputEvent& e) {
    KeyDecoder::Output out;
    S().events.keyDecoder.Text(e.text, out);
    Apply(out);
}

void FlushKeys() {
    KeyDecoder::Output out;
    S().events.keyDecoder.Flush(out);
    Apply(out);
}

void WindowEvent(const SDL_WindowEvent& e) {
    EventState& events = S().events;
    switch (e.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            video::Layout();
            events.renderDue = true;
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            events.renderDue = true;
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            video::SetMinimized(true);
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
            video::SetMinimized(false);
            video::Layout();
            events.renderDue = true;
            break;
        case SDL_WINDOWEVENT_ENTER: {
            pointer::TakeRealButtons();
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            pointer::Moved(x, y);
            break;
        }
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            pointer::TakeRealButtons();
            break;
        case SDL_WINDOWEVENT_CLOSE:
            events.closeSeen = true;
            pc::input::CloseRequested();
            break;
        default:
            break;
    }
}

void HandleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            // A quit right after the window's close is the same request.
            if (!S().events.closeSeen) pc::input::CloseRequested();
            break;
        case SDL_WINDOWEVENT:
            if (video::IsOurs(e.window.windowID)) WindowEvent(e.window);
            break;
        case SDL_KEYDOWN:
            KeyDown(e.key);
            break;
        case SDL_TEXTINPUT:
            TextInput(e.text);
            break;
        case SDL_MOUSEMOTION:
            pointer::Moved(e.motion.x, e.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
            pointer::Button(e.button.button, e.button.x, e.button.y, true);
            break;
        case SDL_MOUSEBUTTONUP:
            pointer::Button(e.button.button, e.button.x, e.button.y, false);
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            S().events.renderDue = true;
            break;
        default:
            break;
    }
}

// Also run at exit: the PC keeps its backend to the very end, and a display
// driver (KMS/DRM above all) wants its screen handed back.
void Shutdown() {
    audio::Close();
    video::Destroy();
    SDL_Quit();
}

// The clock of the platform calls, which a program makes over a thousand
// times a move of a drag: the system's clock costs a few times what the
// processor's time-stamp counter does, so between two of its readings the
// counter is read instead and turned into time by the rate it had since the
// start. Only where the system itself keeps time by that counter (it then
// runs at one rate on every core); the system's clock is still read every
// so many calls and at least every couple of milliseconds, and the time
// never goes back.
class CallClock {
  public:
    std::uint64_t Microseconds() {
#if defined(__x86_64__)
        if (counted) {
            const std::uint64_t tsc = __rdtsc();
            if (usPerTick > 0 && ++sinceAnchor < AnchorEvery && tsc >= anchorTsc && tsc - anchorTsc < anchorTicks)
                return Later(anchorUs + static_cast<std::uint64_t>(static_cast<double>(tsc - anchorTsc) * usPerTick));
            const std::uint64_t us = System();
            // A reading the thread was taken off the processor in the middle
            // of does not pair the two clocks.
            if (__rdtsc() - tsc < PairTicks) Anchor(tsc, us);
            return Later(us);
        }
#endif
        return Later(System());
    }

  private:
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::uint64_t last = 0;

    std::uint64_t System() const {
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
    }
    std::uint64_t Later(std::uint64_t us) { return last = std::max(last, us); }

#if defined(__x86_64__)
    static constexpr int AnchorEvery = 64;              // calls between readings of the system's clock
    static constexpr double AnchorMicros = 2000;        // and the most time between them
    static constexpr std::uint64_t RateMicros = 100000;  // the counter's rate is known after this long
    static constexpr std::uint64_t PairTicks = 20000;   // a few microseconds at any rate a processor runs at

    static bool SystemCountsTicks() {
        FILE* f = std::fopen("/sys/devices/system/clocksource/clocksource0/current_clocksource", "r");
        if (f == nullptr) return false;
        char name[16] = {};
        const bool read = std::fgets(name, sizeof name, f) != nullptr;
        std::fclose(f);
        return read && std::strcmp(name, "tsc\n") == 0;
    }

    void Anchor(std::uint64_t tsc, std::uint64_t us) {
        if (!based) {
            based = true;
            baseTsc = tsc;
            baseUs = us;
        } else if (us - baseUs >= RateMicros && tsc > baseTsc) {
            usPerTick = static_cast<double>(us - baseUs) / static_cast<double>(tsc - baseTsc);
            anchorTicks = static_cast<std::uint64_t>(AnchorMicros / usPerTick);
        }
        anchorTsc = tsc;
        anchorUs = us;
        sinceAnchor = 0;
    }

    bool counted = SystemCountsTicks();
    bool based = false;
    std::uint64_t baseTsc = 0, baseUs = 0;
    std::uint64_t anchorTsc = 0, anchorUs = 0, anchorTicks = 0;
    double usPerTick = 0;  // 0 until the rate is known
    int sinceAnchor = 0;
#endif
};

struct Desktop final : pc::Backend {
    CallClock clock;

    ~Desktop() override { Shutdown(); }

    // The text screen is drawn when the program waits, not at every write:
    // a run whose key is there at once never draws it.
    bool textStale = true;

    void GraphicsMode(bool on) override {
        if (!on) pointer::LetGo();
        video::Graphics(on);
        textStale = !on;
        if (!on) pointer::ShowOsPointer();
    }

    void Present(const pc::Picture& picture) override { video::Present(picture); }

    // The PC asks for events at most twice a millisecond, quick enough for a
    // hand. Every look at the X server costs system calls, so after an idle
    // wait that saw nothing the next look waits a refresh.
    static constexpr std::uint64_t QuietPumpMicros = 14000;
    static constexpr std::uint32_t AudioLookMicros = 50000;
    std::uint64_t lastNow = 0;
    std::uint64_t lastPump = 0;
    bool pumpNow = true;
    bool quiet = false;

    void Pump() override {
        const std::uint64_t now = lastNow;  // the PC has just read the clock
        if (!pumpNow && quiet && now - lastPump < QuietPumpMicros) return;
        pumpNow = false;
        quiet = false;
        lastPump = now;
        EventState& events = S().events;
        events.closeSeen = false;
        SDL_Event e;
        while (SDL_PollEvent(&e)) HandleEvent(e);
        if (events.renderDue) video::Render();
        events.renderDue = false;
        FlushKeys();
    }

    bool SleepsUntilInput() override { return true; }

    void Idle(std::uint32_t maxMicros) override {
        if (textStale && !video::InGraphics()) {
            video::ShowText();
            textStale = false;
        }
        // A speaker still sounding is looked at again, so that it stops its
        // device when it has faded.
        if (!audio::IdleCheck() && maxMicros == NothingDue) maxMicros = AudioLookMicros;
        if (video::WaitForEvents(maxMicros)) {
            pumpNow = true;  // whatever woke us is taken at the next poll
        } else {
            quiet = true;
        }
    }

    bool CanDeliverKeys() override { return video::Showing(); }

    std::uint64_t Microseconds() override { return lastNow = clock.Microseconds(); }

    void Sleep(std::uint32_t ms) override { SDL_Delay(ms); }

    void Tone(std::uint16_t hz) override { audio::Tone(hz); }

    // The console is the terminal's and the window's text screen alike.
    void ConsoleWrite(std::string_view s) override {
        host::terminal::Write(s);
        text::Write(s);
        textStale = true;
    }
    void ConsoleColour(std::uint8_t colour) override {
        host::terminal::Colour(colour);
        text::Colour(colour);
    }
    void ConsoleClear() override {
        host::terminal::Clear();
        text::Clear();
        textStale = true;
    }

    std::string title;
    void Title(std::string_view t) override {
        if (t == title) return;
        title = t;
        video::SetTitle(title.c_str());
    }
};

}  // namespace

}  // namespace window::sdl

namespace pc {

std::unique_ptr<pc::Backend> MakeDesktopBackend(const WindowSettings& settings, std::string* why) {
    const char* title = settings.title;
    auto fail = [why](std::string reason) -> std::unique_ptr<pc::Backend> {
        if (why) *why = std::move(reason);
        return nullptr;
    };
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    const bool driverChosen = chosen != nullptr && *chosen != 0;
    const bool haveDisplay = (display != nullptr && *display != 0) || (wayland != nullptr && *wayland != 0);
    // Without a display SDL would try every driver it has and settle for one
    // that shows nothing; a console driver (kmsdrm) only when asked for.
    if (!driverChosen && !haveDisplay) return fail("neither DISPLAY nor WAYLAND_DISPLAY is set");

    // SIGINT and SIGTERM stay with the program: they are its break and its end.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The close button is a request to the program, not an end.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // Only X is there: do not let SDL go on to look for Wayland when it fails.
    if (!driverChosen && (wayland == nullptr || *wayland == 0)) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    auto unreachable = [&]() {
        if (!driverChosen && display != nullptr && *display != 0)
            return fail(std::string("cannot open display \"") + display + "\"");
        if (!driverChosen) return fail("cannot connect to the Wayland display");
        return fail(SDL_GetError());
    };
    if (display != nullptr && *display != 0) {
        window::sdl::compose::UseOwnCache();
        // SDL asks for the session bus as it starts. A desktop names its bus
        // in the environment; where none is named, libdbus would start one
        // for the X display (dbus-launch --autolaunch): a fork and exec at
        // every start, and a bus left running wherever dbus-launch is
        // installed. The window has no use for a bus of its own making, so
        // it is given an address of no bus.
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return unreachable();
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driverChosen && driver != nullptr &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        SDL_Quit();
        return unreachable();
    }
    std::string reason;
    window::sdl::ResetState();
    window::sdl::video::SetScaling(settings.scaling);
    if (!window::sdl::video::Create(title, &reason)) {
        window::sdl::Shutdown();
        return fail(reason);
    }
    window::sdl::WatchForLostDisplay(title);
    static bool atExit = false;
    if (!atExit) std::atexit(window::sdl::Shutdown);
    atExit = true;
    return std::make_unique<window::sdl::Desktop>();
}

}  // namespace pc
