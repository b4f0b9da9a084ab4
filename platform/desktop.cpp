#include "platform/desktop.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/input.h"
#include "platform/keys.h"
#include "platform/pc.h"
#include "platform/terminal.h"

namespace pc {

namespace {

constexpr int MouseWidth = 640;  // the driver's x range in mode 0x13: two per column
constexpr int MouseHeight = 200;

// The driver's arrow, drawn over the shown picture in frame pixels with its
// hot spot at the top left: 'o' outline, 'w' white, anything else clear.
constexpr std::array<const char*, 16> Arrow = {
    "o           ",
    "oo          ",
    "owo         ",
    "owwo        ",
    "owwwo       ",
    "owwwwo      ",
    "owwwwwo     ",
    "owwwwwwo    ",
    "owwwwwwwo   ",
    "owwwwwoooo  ",
    "owwowwo     ",
    "owo owwo    ",
    "oo  owwo    ",
    "o    owwo   ",
    "     owwo   ",
    "      oo    ",
};
constexpr std::uint32_t Black = 0xFF000000u;
constexpr std::uint32_t ArrowOutline = Black;
constexpr std::uint32_t ArrowFill = 0xFFFFFFFFu;

// --- Sound ----------------------------------------------------------------------
// The callback runs on SDL's audio thread; it shares only these atomics.

namespace sound {

constexpr int Rate = 48000;
constexpr float Volume = 0.12f;     // a quiet speaker
constexpr float RampSeconds = 0.004f;  // fades in and out without a click

SDL_AudioDeviceID device = 0;
bool tried = false;
bool paused = true;
std::atomic<std::uint32_t> wantHz{0};
std::atomic<bool> silent{true};  // the last buffer ended at zero amplitude
// Owned by the audio thread.
double phase = 0.0;
double hz = 0.0;
float amplitude = 0.0f;
float rampStep = 1.0f / (RampSeconds * Rate);
int rate = Rate;

void Callback(void*, Uint8* stream, int bytes) {
    auto* out = reinterpret_cast<float*>(stream);
    const int count = bytes / static_cast<int>(sizeof(float));
    const std::uint32_t want = wantHz.load(std::memory_order_relaxed);
    // Frequencies above half the rate cannot be played; the PIT's highest
    // ones were inaudible anyway.
    if (want != 0) hz = std::min<double>(want, rate / 2.0);
    for (int i = 0; i < count; ++i) {
        if (want != 0) {
            amplitude = std::min(1.0f, amplitude + rampStep);
        } else {
            amplitude = std::max(0.0f, amplitude - rampStep);
        }
        float sample = 0.0f;
        if (amplitude > 0.0f) {
            // The phase runs on through frequency changes, so a new pitch
            // starts where the old one left off.
            phase += hz / rate;
            phase -= std::floor(phase);
            sample = (phase < 0.5 ? 1.0f : -1.0f) * amplitude * Volume;
        }
        out[i] = sample;
    }
    silent.store(amplitude == 0.0f, std::memory_order_relaxed);
}

// Opened at the first tone, so that a program that never sounds one never
// touches the sound system. No device is silence.
void Open() {
    tried = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec want{};
    want.freq = Rate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = Callback;
    SDL_AudioSpec have{};
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    rate = have.freq > 0 ? have.freq : Rate;
    rampStep = 1.0f / (RampSeconds * static_cast<float>(rate));
}

void Tone(std::uint16_t toneHz) {
    wantHz.store(toneHz, std::memory_order_relaxed);
    if (toneHz == 0) return;
    if (!tried) Open();
    if (device != 0 && paused) {
        silent.store(false, std::memory_order_relaxed);
        SDL_PauseAudioDevice(device, 0);
        paused = false;
    }
}

// A faded-out speaker stops its device, so that an idle program wakes no thread.
void IdleCheck() {
    if (device == 0 || paused) return;
    if (wantHz.load(std::memory_order_relaxed) == 0 && silent.load(std::memory_order_relaxed)) {
        SDL_PauseAudioDevice(device, 1);
        paused = true;
    }
}

void Close() {
    if (device != 0) {
        SDL_CloseAudioDevice(device);
        device = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

}  // namespace sound

// --- Window ----------------------------------------------------------------------

namespace window {

SDL_Window* handle = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
bool graphics = false;   // mode 0x13 is on, so the window is meant to be seen
bool minimized = false;
bool fullscreen = false;
std::array<std::uint32_t, FrameBytes> shown{};  // the last picture, cursor included
// Where the frame goes, in renderer output pixels, and how window points map
// onto output pixels (HiDPI).
SDL_Rect drawRect{0, 0, 1, 1};
double pointScaleX = 1.0, pointScaleY = 1.0;
bool osPointerHidden = false;
bool closeSeen = false;  // in this pump: a quit that follows is the same request
#if defined(SDL_VIDEO_DRIVER_X11)
Display* xDisplay = nullptr;  // set when SDL runs on X11: idle waits poll its socket
#endif

void Layout() {
    int outW = 0, outH = 0, winW = 0, winH = 0;
    SDL_GetRendererOutputSize(renderer, &outW, &outH);
    SDL_GetWindowSize(handle, &winW, &winH);
    outW = std::max(outW, 1);
    outH = std::max(outH, 1);
    pointScaleX = winW > 0 ? double(outW) / winW : 1.0;
    pointScaleY = winH > 0 ? double(outH) / winH : 1.0;
    // 4:3, as a monitor showed 320x200, as large as fits, centred.
    int w = outW, h = outW * 3 / 4;
    if (h > outH) {
        h = outH;
        w = outH * 4 / 3;
    }
    drawRect = SDL_Rect{(outW - w) / 2, (outH - h) / 2, std::max(w, 1), std::max(h, 1)};
}

void Render() {
    if (!graphics || minimized) return;
    SDL_UpdateTexture(texture, nullptr, shown.data(), FrameWidth * sizeof(std::uint32_t));
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, &drawRect);
    SDL_RenderPresent(renderer);
}

void DrawArrow(int x, int y) {
    for (int row = 0; row < static_cast<int>(Arrow.size()); ++row) {
        const int fy = y + row;
        if (fy < 0 || fy >= FrameHeight) continue;
        for (int col = 0; Arrow[row][col] != 0; ++col) {
            const int fx = x + col;
            if (fx < 0 || fx >= FrameWidth) continue;
            const char c = Arrow[row][col];
            if (c == 'o') shown[fy * FrameWidth + fx] = ArrowOutline;
            if (c == 'w') shown[fy * FrameWidth + fx] = ArrowFill;
        }
    }
}

// Window point -> mouse coordinates, clamped to the frame.
void ToMouse(int wx, int wy, int& mx, int& my) {
    const double px = (wx + 0.5) * pointScaleX - drawRect.x;
    const double py = (wy + 0.5) * pointScaleY - drawRect.y;
    mx = std::clamp(static_cast<int>(std::floor(px * MouseWidth / drawRect.w)), 0, MouseWidth - 1);
    my = std::clamp(static_cast<int>(std::floor(py * MouseHeight / drawRect.h)), 0, MouseHeight - 1);
}

// The OS pointer is hidden over the frame (the driver draws its own) and
// shown over the bars beside it.
void PointerOver(int wx, int wy) {
    const double px = (wx + 0.5) * pointScaleX, py = (wy + 0.5) * pointScaleY;
    const bool inside = px >= drawRect.x && px < drawRect.x + drawRect.w && py >= drawRect.y &&
                        py < drawRect.y + drawRect.h;
    if (inside != osPointerHidden) {
        SDL_ShowCursor(inside ? SDL_DISABLE : SDL_ENABLE);
        osPointerHidden = inside;
    }
}

void Show(bool on) {
    graphics = on;
    if (on) {
        shown.fill(Black);  // until the first picture
        SDL_ShowWindow(handle);
        SDL_RaiseWindow(handle);
        minimized = (SDL_GetWindowFlags(handle) & SDL_WINDOW_MINIMIZED) != 0;
        Layout();
        Render();
    } else {
        SDL_HideWindow(handle);
        if (osPointerHidden) {
            SDL_ShowCursor(SDL_ENABLE);
            osPointerHidden = false;
        }
    }
}

void ToggleFullscreen() {
    fullscreen = !fullscreen;
    SDL_SetWindowFullscreen(handle, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    Layout();
    Render();
}

int DefaultScale() {
    SDL_Rect usable{};
    int scale = 3;  // 960x720
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        while (scale > 1 && (320 * scale > usable.w * 9 / 10 || 240 * scale > usable.h * 9 / 10)) --scale;
    }
    return scale;
}

bool Create(const char* title, std::string* why) {
    const int scale = DefaultScale();
    handle = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale, 240 * scale,
                              SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (handle == nullptr) {
        if (why) *why = SDL_GetError();
        return false;
    }
    SDL_SetWindowMinimumSize(handle, 320, 240);
    // No PRESENTVSYNC: the PC paces its presents itself, and a software or
    // dummy renderer would not wait for a refresh anyway.
    renderer = SDL_CreateRenderer(handle, -1, SDL_RENDERER_ACCELERATED);
    if (renderer == nullptr) renderer = SDL_CreateRenderer(handle, -1, SDL_RENDERER_SOFTWARE);
    if (renderer == nullptr) {
        if (why) *why = SDL_GetError();
        return false;
    }
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, FrameWidth,
                                FrameHeight);
    if (texture == nullptr) {
        if (why) *why = SDL_GetError();
        return false;
    }
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    SDL_StartTextInput();
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(handle, &info) && info.subsystem == SDL_SYSWM_X11) xDisplay = info.info.x11.display;
#endif
    Layout();
    return true;
}

// Waits up to maxMicros for the display or the terminal (or key script) to
// have news; false when surely neither has. On X11 this is one poll of the
// connection and of the input together, so an idle program sleeps until a
// person does something: SDL's own wait looks at the socket a dozen times a
// call and could not watch the terminal.
bool WaitForEvents(std::uint32_t maxMicros) {
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return true;
    const int input = pc::WatchedInputFd();
#if defined(SDL_VIDEO_DRIVER_X11)
    if (xDisplay != nullptr) {
        if (QLength(xDisplay) > 0) return true;
        pollfd watched[2] = {{ConnectionNumber(xDisplay), POLLIN, 0}, {input, POLLIN, 0}};
        const timespec timeout{0, static_cast<long>(maxMicros) * 1000};
        return ::ppoll(watched, input >= 0 ? 2 : 1, &timeout, nullptr) != 0;
    }
#endif
    // Elsewhere SDL waits; it cannot see the terminal, so wait briefly.
    SDL_WaitEventTimeout(nullptr, maxMicros >= 1000 ? 1 : 0);
    return true;
}

void Destroy() {
#if defined(SDL_VIDEO_DRIVER_X11)
    xDisplay = nullptr;
#endif
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (handle) SDL_DestroyWindow(handle);
    texture = nullptr;
    renderer = nullptr;
    handle = nullptr;
}

}  // namespace window

// --- Keys ------------------------------------------------------------------------

namespace keyboard {

// A key with Alt waits for its text: the letter itself means Alt+letter,
// anything else was AltGr typing a character of the layout.
std::uint16_t pendingAlt = 0;
char pendingAltChar = 0;
// The key event was taken whole; the text it produces is not a second key.
bool swallowText = false;

void ResolvePendingAlt() {
    if (pendingAlt != 0) input::PushKey(pendingAlt);
    pendingAlt = 0;
    pendingAltChar = 0;
}

bool NamedKey(const SDL_Keysym& ks, keys::Key& key) {
    using keys::Key;
    const bool numLock = (ks.mod & KMOD_NUM) != 0;
    switch (ks.scancode) {
        case SDL_SCANCODE_F1: key = Key::F1; return true;
        case SDL_SCANCODE_F2: key = Key::F2; return true;
        case SDL_SCANCODE_F3: key = Key::F3; return true;
        case SDL_SCANCODE_F4: key = Key::F4; return true;
        case SDL_SCANCODE_F5: key = Key::F5; return true;
        case SDL_SCANCODE_F6: key = Key::F6; return true;
        case SDL_SCANCODE_F7: key = Key::F7; return true;
        case SDL_SCANCODE_F8: key = Key::F8; return true;
        case SDL_SCANCODE_F9: key = Key::F9; return true;
        case SDL_SCANCODE_F10: key = Key::F10; return true;
        case SDL_SCANCODE_F11: key = Key::F11; return true;
        case SDL_SCANCODE_F12: key = Key::F12; return true;
        case SDL_SCANCODE_UP: key = Key::Up; return true;
        case SDL_SCANCODE_DOWN: key = Key::Down; return true;
        case SDL_SCANCODE_LEFT: key = Key::Left; return true;
        case SDL_SCANCODE_RIGHT: key = Key::Right; return true;
        case SDL_SCANCODE_HOME: key = Key::Home; return true;
        case SDL_SCANCODE_END: key = Key::End; return true;
        case SDL_SCANCODE_PAGEUP: key = Key::PageUp; return true;
        case SDL_SCANCODE_PAGEDOWN: key = Key::PageDown; return true;
        case SDL_SCANCODE_INSERT: key = Key::Insert; return true;
        case SDL_SCANCODE_DELETE: key = Key::Delete; return true;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_RETURN2:
        case SDL_SCANCODE_KP_ENTER: key = Key::Enter; return true;
        case SDL_SCANCODE_ESCAPE: key = Key::Escape; return true;
        case SDL_SCANCODE_BACKSPACE: key = Key::Backspace; return true;
        case SDL_SCANCODE_TAB: key = Key::Tab; return true;
        default: break;
    }
    if (numLock) return false;
    // The keypad without Num Lock is the cursor block.
    switch (ks.scancode) {
        case SDL_SCANCODE_KP_8: key = Key::Up; return true;
        case SDL_SCANCODE_KP_2: key = Key::Down; return true;
        case SDL_SCANCODE_KP_4: key = Key::Left; return true;
        case SDL_SCANCODE_KP_6: key = Key::Right; return true;
        case SDL_SCANCODE_KP_7: key = Key::Home; return true;
        case SDL_SCANCODE_KP_1: key = Key::End; return true;
        case SDL_SCANCODE_KP_9: key = Key::PageUp; return true;
        case SDL_SCANCODE_KP_3: key = Key::PageDown; return true;
        case SDL_SCANCODE_KP_0: key = Key::Insert; return true;
        case SDL_SCANCODE_KP_PERIOD: key = Key::Delete; return true;
        default: return false;
    }
}

// The keypad's characters carry the keypad's own scan codes.
std::uint16_t KeypadEntry(const SDL_Keysym& ks) {
    const bool numLock = (ks.mod & KMOD_NUM) != 0;
    switch (ks.scancode) {
        case SDL_SCANCODE_KP_DIVIDE: return 0x352F;
        case SDL_SCANCODE_KP_MULTIPLY: return 0x372A;
        case SDL_SCANCODE_KP_MINUS: return 0x4A2D;
        case SDL_SCANCODE_KP_PLUS: return 0x4E2B;
        default: break;
    }
    if (!numLock) return 0;
    switch (ks.scancode) {
        case SDL_SCANCODE_KP_7: return 0x4737;
        case SDL_SCANCODE_KP_8: return 0x4838;
        case SDL_SCANCODE_KP_9: return 0x4939;
        case SDL_SCANCODE_KP_4: return 0x4B34;
        case SDL_SCANCODE_KP_5: return 0x4C35;
        case SDL_SCANCODE_KP_6: return 0x4D36;
        case SDL_SCANCODE_KP_1: return 0x4F31;
        case SDL_SCANCODE_KP_2: return 0x5032;
        case SDL_SCANCODE_KP_3: return 0x5133;
        case SDL_SCANCODE_KP_0: return 0x5230;
        case SDL_SCANCODE_KP_PERIOD: return 0x532E;
        default: return 0;
    }
}

bool IsKeypad(SDL_Scancode sc) { return sc >= SDL_SCANCODE_KP_DIVIDE && sc <= SDL_SCANCODE_KP_PERIOD; }

// The character a key stands for in Ctrl and Alt combinations: the layout's,
// or the US one of the key's place when the layout's is not ASCII.
char ComboChar(const SDL_Keysym& ks) {
    if (ks.sym >= 32 && ks.sym <= 126) return static_cast<char>(ks.sym);
    if (ks.scancode >= SDL_SCANCODE_A && ks.scancode <= SDL_SCANCODE_Z)
        return static_cast<char>('a' + (ks.scancode - SDL_SCANCODE_A));
    if (ks.scancode >= SDL_SCANCODE_1 && ks.scancode <= SDL_SCANCODE_9)
        return static_cast<char>('1' + (ks.scancode - SDL_SCANCODE_1));
    if (ks.scancode == SDL_SCANCODE_0) return '0';
    return 0;
}

void KeyDown(const SDL_KeyboardEvent& e) {
    const SDL_Keysym& ks = e.keysym;
    ResolvePendingAlt();
    swallowText = false;
    unsigned mods = 0;
    if (ks.mod & KMOD_SHIFT) mods |= keys::Shift;
    if (ks.mod & KMOD_CTRL) mods |= keys::Ctrl;
    if (ks.mod & KMOD_ALT) mods |= keys::Alt;

    if ((mods & keys::Ctrl) && (ks.scancode == SDL_SCANCODE_PAUSE || ks.sym == SDLK_PAUSE ||
                                ks.scancode == SDL_SCANCODE_CANCEL)) {
        input::PushBreak();
        swallowText = true;
        return;
    }
    if ((mods & keys::Alt) && (ks.scancode == SDL_SCANCODE_RETURN || ks.scancode == SDL_SCANCODE_KP_ENTER)) {
        if (e.repeat == 0) window::ToggleFullscreen();
        swallowText = true;
        return;
    }
    keys::Key key{};
    if (NamedKey(ks, key)) {
        if (const std::uint16_t entry = keys::Entry(key, mods)) input::PushKey(entry);
        swallowText = true;
        return;
    }
    if (IsKeypad(ks.scancode)) {
        if ((mods & (keys::Ctrl | keys::Alt)) == 0) {
            if (const std::uint16_t entry = KeypadEntry(ks)) input::PushKey(entry);
        }
        swallowText = true;
        return;
    }
    const char c = ComboChar(ks);
    if (c == 0) return;
    const bool ctrl = (mods & keys::Ctrl) != 0, alt = (mods & keys::Alt) != 0;
    if (alt && !ctrl) {
        // Held back until its text, if any, shows what the layout made of it.
        pendingAlt = keys::AltEntry(c);
        pendingAltChar = c;
        return;
    }
    if (ctrl) {
        // Ctrl+Alt+key gives nothing on the PC.
        if (!alt) {
            if (const std::uint16_t entry = keys::CtrlEntry(c)) input::PushKey(entry);
        }
        swallowText = true;
    }
    // A plain key: its character comes with the text event.
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

void PushText(const char* text) {
    for (const char* p = text; *p != 0; ++p) {
        const auto u = static_cast<unsigned char>(*p);
        // ASCII only; other characters would need the PC's code page.
        if (u >= 32 && u < 127) input::PushKey(keys::CharEntry(*p));
    }
}

void TextInput(const SDL_TextInputEvent& e) {
    if (swallowText) {
        swallowText = false;
        return;
    }
    if (pendingAltChar != 0 || pendingAlt != 0) {
        const bool itself = e.text[0] != 0 && e.text[1] == 0 && Lower(e.text[0]) == Lower(pendingAltChar);
        const std::uint16_t alt = pendingAlt;
        pendingAlt = 0;
        pendingAltChar = 0;
        if (itself) {
            if (alt != 0) input::PushKey(alt);
            return;
        }
    }
    PushText(e.text);
}

}  // namespace keyboard

// --- Pointer ---------------------------------------------------------------------

namespace pointer {

std::uint16_t buttons = 0;

void Moved(int wx, int wy) {
    window::PointerOver(wx, wy);
    int mx = 0, my = 0;
    window::ToMouse(wx, wy, mx, my);
    input::PointerMoved(mx, my);
}

std::uint16_t BitOf(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return 1;
        case SDL_BUTTON_RIGHT: return 2;
        case SDL_BUTTON_MIDDLE: return 4;
        default: return 0;
    }
}

void Button(const SDL_MouseButtonEvent& e, bool down) {
    const std::uint16_t bit = BitOf(e.button);
    if (bit == 0) return;
    Moved(e.x, e.y);
    const std::uint16_t now = down ? (buttons | bit) : (buttons & ~bit);
    if (now == buttons) return;
    buttons = now;
    input::Buttons(buttons);
}

// The window went away under a held button: its release will never come.
void LetGo() {
    if (buttons != 0) {
        buttons = 0;
        input::Buttons(0);
    }
}

}  // namespace pointer

void WindowEvent(const SDL_WindowEvent& e) {
    switch (e.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            window::Layout();
            window::Render();
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            window::Render();
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            window::minimized = true;
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
            window::minimized = false;
            window::Layout();
            window::Render();
            break;
        case SDL_WINDOWEVENT_ENTER: {
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            pointer::Moved(x, y);
            break;
        }
        case SDL_WINDOWEVENT_CLOSE:
            window::closeSeen = true;
            input::CloseRequested();
            break;
        default:
            break;
    }
}

void HandleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            // A quit right after the window's close is the same request.
            if (!window::closeSeen) input::CloseRequested();
            break;
        case SDL_WINDOWEVENT:
            if (e.window.windowID == SDL_GetWindowID(window::handle)) WindowEvent(e.window);
            break;
        case SDL_KEYDOWN:
            keyboard::KeyDown(e.key);
            break;
        case SDL_TEXTINPUT:
            keyboard::TextInput(e.text);
            break;
        case SDL_MOUSEMOTION:
            pointer::Moved(e.motion.x, e.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
            pointer::Button(e.button, true);
            break;
        case SDL_MOUSEBUTTONUP:
            pointer::Button(e.button, false);
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            window::Render();
            break;
        default:
            break;
    }
}

// Also run at exit: the PC keeps its backend to the very end, and a display
// driver (KMS/DRM above all) wants its screen handed back.
void Shutdown() {
    sound::Close();
    window::Destroy();
    SDL_Quit();
}

struct Desktop final : Backend {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

    ~Desktop() override { Shutdown(); }

    void GraphicsMode(bool on) override {
        if (!on) pointer::LetGo();
        window::Show(on);
    }

    void Present(const Picture& picture) override {
        const auto& colours = *picture.colours;
        for (std::size_t i = 0; i < FrameBytes; ++i) window::shown[i] = colours[picture.frame[i]];
        if (picture.cursorVisible) window::DrawArrow(picture.cursorX, picture.cursorY);
        window::Render();
    }

    // A program polls in a tight loop, and every look at the X server costs
    // system calls: twice a millisecond is quick enough for a hand, and after
    // an idle wait that saw nothing the next look can wait a refresh.
    static constexpr std::uint64_t PumpMicros = 500;
    static constexpr std::uint64_t QuietPumpMicros = 14000;
    std::uint64_t lastPump = 0;
    bool pumpNow = true;
    bool quiet = false;

    void Pump() override {
        const std::uint64_t now = Microseconds();
        if (!pumpNow && now - lastPump < (quiet ? QuietPumpMicros : PumpMicros)) return;
        pumpNow = false;
        quiet = false;
        lastPump = now;
        window::closeSeen = false;
        SDL_Event e;
        while (SDL_PollEvent(&e)) HandleEvent(e);
        // A key with Alt whose text never came was Alt+key after all.
        keyboard::ResolvePendingAlt();
    }

    void Idle(std::uint32_t maxMicros) override {
        sound::IdleCheck();
        if (window::WaitForEvents(maxMicros)) {
            pumpNow = true;  // whatever woke us is taken at the next poll
        } else {
            quiet = true;
        }
    }

    bool CanDeliverKeys() override { return window::graphics; }

    std::uint64_t Microseconds() override {
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
    }

    void Sleep(std::uint32_t ms) override { SDL_Delay(ms); }

    void Tone(std::uint16_t hz) override { sound::Tone(hz); }

    void ConsoleWrite(std::string_view text) override { terminal::Write(text); }
    void ConsoleColour(std::uint8_t colour) override { terminal::Colour(colour); }
    void ConsoleClear() override { terminal::Clear(); }
};

}  // namespace

std::unique_ptr<Backend> MakeDesktopBackend(const char* title, std::string* why) {
    auto fail = [why](std::string reason) -> std::unique_ptr<Backend> {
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
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return unreachable();
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driverChosen && driver != nullptr &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        SDL_Quit();
        return unreachable();
    }
    std::string reason;
    if (!window::Create(title, &reason)) {
        Shutdown();
        return fail(reason);
    }
    static bool atExit = false;
    if (!atExit) std::atexit(Shutdown);
    atExit = true;
    return std::make_unique<Desktop>();
}

}  // namespace pc
