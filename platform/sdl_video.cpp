// The display on SDL: the window that shows mode 0x13 at 4:3, the picture
// with the mouse driver's arrow drawn over it, and the idle wait on the X
// connection and the terminal together.
#include <SDL_syswm.h>
#include <poll.h>

#include <algorithm>
#include <array>

#include "platform/input.h"
#include "platform/pc.h"
#include "platform/sdl_parts.h"

namespace pc::sdl::video {

namespace {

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

SDL_Window* handle = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
bool graphics = false;   // mode 0x13 is on, so the window is meant to be seen
bool minimized = false;
bool fullscreen = false;
std::array<std::uint32_t, FrameBytes> shown{};  // the last picture, cursor included
Placement placement;
#if defined(SDL_VIDEO_DRIVER_X11)
Display* xDisplay = nullptr;  // set when SDL runs on X11: idle waits poll its socket
#endif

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

int DefaultScale() {
    SDL_Rect usable{};
    int scale = 3;  // 960x720
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        while (scale > 1 && (320 * scale > usable.w * 9 / 10 || 240 * scale > usable.h * 9 / 10)) --scale;
    }
    return scale;
}

}  // namespace

void Layout() {
    int outW = 0, outH = 0, winW = 0, winH = 0;
    SDL_GetRendererOutputSize(renderer, &outW, &outH);
    SDL_GetWindowSize(handle, &winW, &winH);
    outW = std::max(outW, 1);
    outH = std::max(outH, 1);
    placement.pointScaleX = winW > 0 ? double(outW) / winW : 1.0;
    placement.pointScaleY = winH > 0 ? double(outH) / winH : 1.0;
    // 4:3, as a monitor showed 320x200, as large as fits, centred.
    int w = outW, h = outW * 3 / 4;
    if (h > outH) {
        h = outH;
        w = outH * 4 / 3;
    }
    placement.frame = SDL_Rect{(outW - w) / 2, (outH - h) / 2, std::max(w, 1), std::max(h, 1)};
}

void Render() {
    if (!graphics || minimized) return;
    SDL_UpdateTexture(texture, nullptr, shown.data(), FrameWidth * sizeof(std::uint32_t));
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, &placement.frame);
    SDL_RenderPresent(renderer);
}

void Present(const Picture& picture) {
    const auto& colours = *picture.colours;
    for (std::size_t i = 0; i < FrameBytes; ++i) shown[i] = colours[picture.frame[i]];
    if (picture.cursorVisible) DrawArrow(picture.cursorX, picture.cursorY);
    Render();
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
    }
}

bool Showing() { return graphics; }

void SetMinimized(bool on) { minimized = on; }

void ToggleFullscreen() {
    fullscreen = !fullscreen;
    SDL_SetWindowFullscreen(handle, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    Layout();
    Render();
}

const Placement& Where() { return placement; }

bool IsOurs(Uint32 windowId) { return windowId == SDL_GetWindowID(handle); }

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

// On X11 this is one poll of the connection and of the input together, so an
// idle program sleeps until a person does something: SDL's own wait looks at
// the socket a dozen times a call and could not watch the terminal.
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

}  // namespace pc::sdl::video
