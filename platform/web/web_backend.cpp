// The browser backend: the frame on the page's canvas, keys and the pointer
// from the page's events, the speaker as a Web Audio square wave, the
// console on the page's text screen, the clock from performance.now(). Every
// wait of the program yields to the page (the build's Asyncify), so the page
// stays live and an idle editor takes no time. The page's side of each call
// is in page/tiledit.js.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/pc/arrow.h"
#include "platform/pc/input.h"
#include "platform/pc/pc.h"
#include "platform/web/page_keys.h"
#include "platform/web/web.h"

// The page's side (page/tiledit.js).
EM_JS(void, page_graphics, (int on), { Module.tiledit.graphics(on); });
EM_JS(void, page_present, (const std::uint8_t* rgba), { Module.tiledit.present(rgba); });
EM_JS(void, page_cursor, (int visible, int x, int y), { Module.tiledit.cursor(visible, x, y); });
EM_JS(void, page_arrow, (const std::uint8_t* rgba, int width, int height), { Module.tiledit.arrow(rgba, width, height); });
EM_JS(void, page_tone, (int hz), { Module.tiledit.tone(hz); });
EM_JS(void, page_write, (const char* text, int length), { Module.tiledit.write(UTF8ToString(text, length)); });
EM_JS(void, page_colour, (int colour), { Module.tiledit.colour(colour); });
EM_JS(void, page_clear, (), { Module.tiledit.clear(); });
EM_JS(void, page_title, (const char* text, int length), { Module.tiledit.title(UTF8ToString(text, length)); });
EM_JS(void, page_ready, (), { Module.tiledit.ready(); });
EM_JS(void, page_wake, (), { Module.tiledit.wake(); });
EM_JS(void, page_took, (int entry), { Module.tiledit.took(entry); });
// Resolves after `ms` milliseconds (never, when negative) or at the first
// input, whichever comes first; the page's storage is brought up to date first.
EM_ASYNC_JS(void, page_wait, (double ms), { await Module.tiledit.wait(ms); });

namespace web {

namespace {

constexpr const char* Screen = "#screen";    // the element that takes the keys
constexpr const char* Canvas = "#canvas";    // the frame
constexpr int MouseWidth = 640, MouseHeight = 200;

pc::keyevents::Decoder decoder;
std::array<std::uint8_t, pc::FrameBytes * 4> rgba{};
// The page's last turn (its events, its drawing): a program that computes
// for long without a wait still gives it one this often.
constexpr double LongestWithoutTurnMs = 50;
double lastTurn = 0;

void Wait(double ms) {
    page_wait(ms);
    lastTurn = emscripten_get_now();
}

EM_BOOL OnKey(int, const EmscriptenKeyboardEvent* e, void*) {
    PageKey key{e->code, e->key, e->shiftKey != 0, e->ctrlKey != 0, e->altKey != 0, e->repeat != 0};
    pc::keyevents::Decoder::Output out;
    Decode(decoder, key, out);
    for (std::uint16_t entry : out.keys) {
        pc::input::PushKey(entry);
        page_took(entry);
    }
    if (out.breakPressed) pc::input::PushBreak();
    // The page has no full screen key: Alt+Enter is left to the browser.
    const bool taken = !out.keys.empty() || out.breakPressed;
    if (taken) page_wake();
    return taken;
}

// The pointer over the canvas, in the driver's coordinates.
void Place(const EmscriptenMouseEvent* e) {
    double w = 0, h = 0;
    emscripten_get_element_css_size(Canvas, &w, &h);
    if (w <= 0 || h <= 0) return;
    int x = static_cast<int>(static_cast<double>(e->targetX) * MouseWidth / w);
    int y = static_cast<int>(static_cast<double>(e->targetY) * MouseHeight / h);
    x = x < 0 ? 0 : x >= MouseWidth ? MouseWidth - 1 : x;
    y = y < 0 ? 0 : y >= MouseHeight ? MouseHeight - 1 : y;
    pc::input::PointerMoved(x, y);
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void*) {
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE || type == EMSCRIPTEN_EVENT_MOUSEDOWN) Place(e);
    // The DOM's bits are the driver's: 1 left, 2 right, 4 middle.
    if (type != EMSCRIPTEN_EVENT_MOUSEMOVE) pc::input::Buttons(e->buttons & 7);
    page_wake();
    return type == EMSCRIPTEN_EVENT_MOUSEDOWN;
}

// A button let go anywhere on the page is let go.
EM_BOOL OnRelease(int, const EmscriptenMouseEvent* e, void*) {
    pc::input::Buttons(e->buttons & 7);
    page_wake();
    return false;
}

void DrawArrow() {
    std::array<std::uint8_t, pc::arrow::Width * pc::arrow::Height * 4> pixels{};
    for (int y = 0; y < pc::arrow::Height; ++y)
        for (int x = 0; x < pc::arrow::Width; ++x) {
            const char c = pc::arrow::Rows[y][x];
            if (c != 'o' && c != 'w') continue;
            std::uint8_t* p = &pixels[(y * pc::arrow::Width + x) * 4];
            const std::uint8_t v = c == 'w' ? 255 : 0;
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    page_arrow(pixels.data(), pc::arrow::Width, pc::arrow::Height);
}

struct Page final : pc::Backend {
    void GraphicsMode(bool on) override { page_graphics(on); }

    void Present(const pc::Picture& picture) override {
        const std::array<std::uint32_t, 256>& colours = *picture.colours;
        std::uint8_t* out = rgba.data();
        for (std::size_t i = 0; i < pc::FrameBytes; ++i, out += 4) {
            const std::uint32_t c = colours[picture.frame[i]];
            out[0] = static_cast<std::uint8_t>(c >> 16);
            out[1] = static_cast<std::uint8_t>(c >> 8);
            out[2] = static_cast<std::uint8_t>(c);
            out[3] = 255;
        }
        page_present(rgba.data());
        page_cursor(picture.cursorVisible, picture.cursorX, picture.cursorY);
    }

    void Pump() override {
        if (emscripten_get_now() - lastTurn > LongestWithoutTurnMs) Wait(0);
    }
    void Idle(std::uint32_t maxMicros) override { Wait(maxMicros == NothingDue ? -1.0 : maxMicros / 1000.0); }
    bool SleepsUntilInput() override { return true; }
    bool CanDeliverKeys() override { return true; }

    std::uint64_t Microseconds() override { return static_cast<std::uint64_t>(emscripten_get_now() * 1000.0); }
    // A delay is a wait that input does not end.
    void Sleep(std::uint32_t ms) override {
        const double until = emscripten_get_now() + ms;
        for (double left = ms; left > 0; left = until - emscripten_get_now()) Wait(left);
    }

    void Tone(std::uint16_t hz) override { page_tone(hz); }

    void ConsoleWrite(std::string_view text) override { page_write(text.data(), static_cast<int>(text.size())); }
    void ConsoleColour(std::uint8_t colour) override { page_colour(colour); }
    void ConsoleClear() override { page_clear(); }

    void Title(std::string_view title) override { page_title(title.data(), static_cast<int>(title.size())); }
};

}  // namespace

std::unique_ptr<pc::Backend> MakePageBackend() { return std::make_unique<Page>(); }

void TakeInput() {
    emscripten_set_keydown_callback(Screen, nullptr, true, OnKey);
    emscripten_set_mousedown_callback(Canvas, nullptr, true, OnMouse);
    emscripten_set_mousemove_callback(Canvas, nullptr, true, OnMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, true, OnRelease);
    DrawArrow();
    page_ready();
}

}  // namespace web
