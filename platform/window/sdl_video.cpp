// The display on SDL: the window that shows mode 0x13 at 4:3, the picture
// with the mouse driver's arrow drawn over it, and the idle wait on the X
// connection and the terminal together. A 320x200 frame needs no GPU: it is
// scaled into the window's own surface, which on X is shared memory that the
// server copies from, with no OpenGL driver loaded at all.
#include <SDL_syswm.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/pc/input.h"
#include "platform/pc/pc.h"
#include "platform/window/sdl_parts.h"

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
int surfaceW = 0, surfaceH = 0;  // the window surface's size that Layout placed the frame in
// For each pixel across and down the frame's rectangle, the frame column and
// row it shows.
std::vector<int> columns, rows;
std::vector<std::uint8_t> converted;  // `shown` in the surface's format, when that is not ARGB
bool graphics = false;   // mode 0x13 is on, so the window is meant to be seen
bool minimized = false;
bool fullscreen = false;
std::array<std::uint32_t, FrameBytes> shown{};  // the last picture, cursor included
std::array<std::uint32_t, FrameBytes> next{};   // the one being made
Placement placement;
#if defined(SDL_VIDEO_DRIVER_X11)
Display* xDisplay = nullptr;  // set when SDL runs on X11: idle waits poll its socket
#endif

void DrawArrow(std::array<std::uint32_t, FrameBytes>& picture, int x, int y) {
    for (int row = 0; row < static_cast<int>(Arrow.size()); ++row) {
        const int fy = y + row;
        if (fy < 0 || fy >= FrameHeight) continue;
        for (int col = 0; Arrow[row][col] != 0; ++col) {
            const int fx = x + col;
            if (fx < 0 || fx >= FrameWidth) continue;
            const char c = Arrow[row][col];
            if (c == 'o') picture[fy * FrameWidth + fx] = ArrowOutline;
            if (c == 'w') picture[fy * FrameWidth + fx] = ArrowFill;
        }
    }
}

struct Pixel3 {
    std::uint8_t bytes[3];
};

// The picture (FrameWidth x FrameHeight pixels of the surface's format)
// scaled into rows [from, to) of the frame's rectangle of the surface; a row
// that shows the same frame row as the one above is a copy of it.
template <typename Pixel>
void Scale(const void* picture, SDL_Surface* target, int from, int to) {
    const SDL_Rect& f = placement.frame;
    const auto* in = static_cast<const Pixel*>(picture);
    auto* const top = static_cast<std::uint8_t*>(target->pixels) + f.y * target->pitch + f.x * sizeof(Pixel);
    for (int y = from; y < to; ++y) {
        auto* out = reinterpret_cast<Pixel*>(top + y * target->pitch);
        if (y > from && rows[y] == rows[y - 1]) {
            std::memcpy(out, top + (y - 1) * target->pitch, f.w * sizeof(Pixel));
            continue;
        }
        const Pixel* row = in + rows[y] * FrameWidth;
        for (int x = 0; x < f.w; ++x) out[x] = row[columns[x]];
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
    int winW = 0, winH = 0;
    SDL_GetWindowSize(handle, &winW, &winH);
    // The surface is made again at its new size after a change of the window's.
    SDL_Surface* target = SDL_GetWindowSurface(handle);
    surfaceW = target != nullptr ? target->w : winW;
    surfaceH = target != nullptr ? target->h : winH;
    const int outW = std::max(surfaceW, 1), outH = std::max(surfaceH, 1);
    placement.pointScaleX = winW > 0 ? double(outW) / winW : 1.0;
    placement.pointScaleY = winH > 0 ? double(outH) / winH : 1.0;
    // 4:3, as a monitor showed 320x200, as large as fits, centred.
    int w = outW, h = outW * 3 / 4;
    if (h > outH) {
        h = outH;
        w = outH * 4 / 3;
    }
    placement.frame = SDL_Rect{(outW - w) / 2, (outH - h) / 2, std::max(w, 1), std::max(h, 1)};
    // Nearest-neighbour: the frame pixel under the centre of each pixel, in
    // exact integers (a centre right on the line between two frame pixels
    // shows the right or lower one).
    auto nearest = [](int count, int frameSize, std::vector<int>& to) {
        to.resize(count);
        for (int i = 0; i < count; ++i) to[i] = (2 * i + 1) * frameSize / (2 * count);
    };
    nearest(placement.frame.w, FrameWidth, columns);
    nearest(placement.frame.h, FrameHeight, rows);
}

namespace {

// Frame rows [top, bottom) onto the surface; the whole of it (the bars too)
// when `whole`, after a change of size, an expose or a new mode.
void Draw(int top, int bottom, bool whole) {
    if (!graphics || minimized) return;
    SDL_Surface* target = SDL_GetWindowSurface(handle);
    if (target == nullptr) return;
    if (target->w != surfaceW || target->h != surfaceH) {
        Layout();
        target = SDL_GetWindowSurface(handle);
        if (target == nullptr) return;
        whole = true;
    }
    const SDL_Rect& f = placement.frame;
    if (whole) {
        // Black where the frame leaves the surface free (a side may be 0
        // wide); the frame covers the rest.
        const int right = f.x + f.w, below = f.y + f.h;
        const SDL_Rect bars[4] = {
            {0, 0, f.x, target->h},
            {right, 0, target->w - right, target->h},
            {f.x, 0, f.w, f.y},
            {f.x, below, f.w, target->h - below},
        };
        SDL_FillRects(target, bars, 4, SDL_MapRGB(target->format, 0, 0, 0));
        top = 0;
        bottom = FrameHeight;
    }
    const Uint32 format = target->format->format;
    const void* picture = shown.data();
    const int bytes = target->format->BytesPerPixel;
    // X's usual 24-bit depth is XRGB8888: the very same bits.
    if (format != SDL_PIXELFORMAT_ARGB8888 && format != SDL_PIXELFORMAT_RGB888) {
        converted.resize(FrameBytes * bytes);
        if (SDL_ConvertPixels(FrameWidth, FrameHeight, SDL_PIXELFORMAT_ARGB8888, shown.data(),
                              FrameWidth * sizeof(std::uint32_t), format, converted.data(), FrameWidth * bytes) != 0)
            return;  // a palette display
        picture = converted.data();
    }
    // The surface rows that show frame rows top..bottom - 1.
    const int from = static_cast<int>(std::lower_bound(rows.begin(), rows.end(), top) - rows.begin());
    const int to = static_cast<int>(std::lower_bound(rows.begin(), rows.end(), bottom) - rows.begin());
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return;
    switch (bytes) {
        case 4: Scale<std::uint32_t>(picture, target, from, to); break;
        case 3: Scale<Pixel3>(picture, target, from, to); break;
        case 2: Scale<std::uint16_t>(picture, target, from, to); break;
        default: break;
    }
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    if (whole) {
        SDL_UpdateWindowSurface(handle);
    } else if (to > from) {
        const SDL_Rect band{f.x, f.y + from, f.w, to - from};
        SDL_UpdateWindowSurfaceRects(handle, &band, 1);
    }
}

}  // namespace

void Render() { Draw(0, FrameHeight, true); }

// Only the rows that changed since the last picture are scaled and sent: a
// stroke or a pointer move touches a few of them.
void Present(const Picture& picture) {
    const auto& colours = *picture.colours;
    for (std::size_t i = 0; i < FrameBytes; ++i) next[i] = colours[picture.frame[i]];
    if (picture.cursorVisible) DrawArrow(next, picture.cursorX, picture.cursorY);
    const std::size_t rowBytes = FrameWidth * sizeof(std::uint32_t);
    int top = 0, bottom = FrameHeight;
    while (top < bottom && std::memcmp(&next[top * FrameWidth], &shown[top * FrameWidth], rowBytes) == 0) ++top;
    while (bottom > top && std::memcmp(&next[(bottom - 1) * FrameWidth], &shown[(bottom - 1) * FrameWidth], rowBytes) == 0)
        --bottom;
    if (top == bottom) return;
    std::memcpy(&shown[top * FrameWidth], &next[top * FrameWidth], (bottom - top) * rowBytes);
    Draw(top, bottom, false);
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
    // X windows have a surface of their own; unless told, SDL would back it
    // with an OpenGL renderer. Elsewhere (Wayland, KMS) the texture SDL then
    // makes is the only way to a surface. Presents are paced by the PC, never
    // by a refresh wait.
    if (const char* driver = SDL_GetCurrentVideoDriver(); driver != nullptr && std::strcmp(driver, "x11") == 0)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_GetWindowSurface(handle) == nullptr) {
        if (why) *why = SDL_GetError();
        return false;
    }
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
    if (handle) SDL_DestroyWindow(handle);
    handle = nullptr;
    surfaceW = surfaceH = 0;
}

}  // namespace pc::sdl::video
