// The display on SDL: the window that shows mode 0x13 at 4:3, the picture
// with the mouse driver's arrow drawn over it, and the idle wait on the X
// connection and the terminal together. A 320x200 frame needs no GPU: it is
// scaled into the window's own surface, which on X is shared memory that the
// server copies from, with no OpenGL driver loaded at all.
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#endif
#include <poll.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/pc/input.h"
#include "platform/pc/pc.h"
#include "platform/window/placement.h"
#include "platform/pc/arrow.h"
#include "platform/window/sdl_parts.h"
#include "platform/window/windowsize.h"

namespace pc::sdl::video {

namespace {

constexpr const auto& Arrow = arrow::Rows;
constexpr int ArrowWidth = arrow::Width;
constexpr std::uint32_t Black = 0xFF000000u;
constexpr std::uint32_t ArrowOutline = Black;
constexpr std::uint32_t ArrowFill = 0xFFFFFFFFu;

SDL_Window* handle = nullptr;
int surfaceW = 0, surfaceH = 0;  // the window surface's size that Layout placed the frame in
placement::Scaling scaling = placement::Scaling::Sharp;
placement::Placement where;  // the frame in the surface, from Layout
SDL_Rect frameRect{0, 0, 1, 1};
std::vector<std::uint32_t> converted;  // a scaled rectangle, for a surface that is not ARGB
// A present sends at most this many rectangles; the changes past the last
// one go into it.
constexpr int MaxBands = 16;
bool graphics = false;   // mode 0x13 is on; otherwise the window shows the text screen
bool visible = false;
bool minimized = false;
bool fullscreen = false;
// The picture shown: mode 0x13's frame, or the text screen.
int frameW = FrameWidth, frameH = FrameHeight;
std::vector<std::uint32_t> shown;  // the last picture, cursor included
// The last picture presented, as the PC gave it: what the next need not make again.
std::array<std::uint32_t, 256> lastColours{};
bool lastValid = false;
bool lastCursor = false;
int lastCursorX = 0, lastCursorY = 0;
#if defined(SDL_VIDEO_DRIVER_X11)
Display* xDisplay = nullptr;  // set when SDL runs on X11: idle waits poll its socket
#endif

// Row `arrowRow` of the arrow over one row of the picture, its hot spot's column at x.
void DrawArrowRow(std::array<std::uint32_t, FrameWidth>& row, int x, int arrowRow) {
    for (int col = 0; Arrow[arrowRow][col] != 0; ++col) {
        const int fx = x + col;
        if (fx < 0 || fx >= FrameWidth) continue;
        const char c = Arrow[arrowRow][col];
        if (c == 'o') row[fx] = ArrowOutline;
        if (c == 'w') row[fx] = ArrowFill;
    }
}

// X's usual 24-bit depth is XRGB8888: the very same bits.
bool ArgbSurface(const SDL_Surface* target) {
    const Uint32 format = target->format->format;
    return format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888;
}

int givenW = 0, givenH = 0;  // the size the window opened at

void DefaultSize(int& w, int& h) {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{0, 0, 1280, 960};
    if (windowsize::Kept(w, h)) {
        // A size from a larger screen than this one is not kept.
        if (w <= usable.w && h <= usable.h) return;
    }
    placement::FirstWindowSize(usable.w, usable.h, w, h);
}

// Rows [top, bottom) and columns [left, right) of the frame's rectangle,
// from the shown picture onto the surface.
void Scale(SDL_Surface* target, int top, int bottom, int left, int right) {
    const SDL_Rect& f = frameRect;
    const int bytes = target->format->BytesPerPixel;
    auto* const at = static_cast<std::uint8_t*>(target->pixels) + (f.y + top) * target->pitch + (f.x + left) * bytes;
    if (ArgbSurface(target)) {
        placement::Scale(where, shown.data(), top, bottom, left, right, reinterpret_cast<std::uint32_t*>(at),
                         target->pitch / 4);
        return;
    }
    const int w = right - left, h = bottom - top;
    converted.resize(static_cast<std::size_t>(w) * h);
    placement::Scale(where, shown.data(), top, bottom, left, right, converted.data(), w);
    SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_ARGB8888, converted.data(), w * 4, target->format->format, at,
                      target->pitch);
}

}  // namespace

void SetScaling(placement::Scaling how) { scaling = how; }

void Layout() {
    int winW = 0, winH = 0;
    SDL_GetWindowSize(handle, &winW, &winH);
    // The surface is made again at its new size after a change of the window's.
    SDL_Surface* target = SDL_GetWindowSurface(handle);
    surfaceW = target != nullptr ? target->w : winW;
    surfaceH = target != nullptr ? target->h : winH;
    where = placement::Place(frameW, frameH, surfaceW, surfaceH, winW, winH, scaling);
    frameRect = SDL_Rect{where.frame.x, where.frame.y, where.frame.w, where.frame.h};
}

namespace {

// The changed parts of the frame, in frame pixels: [top, bottom) x [left, right).
struct Band {
    int top, bottom, left, right;
};

// Unchanged columns that part two changes of a row into bands of their own.
constexpr int BandGap = 16;

// Columns [left, right) of row y into the band that reaches the row above
// or this one near those columns; into a new band, or past the last one into
// that.
void Join(std::array<Band, MaxBands>& bands, int& count, int y, int left, int right) {
    int i = count - 1;
    while (i >= 0 && (bands[i].bottom < y || left >= bands[i].right + BandGap || right + BandGap <= bands[i].left)) --i;
    if (i < 0 && count < MaxBands) {
        bands[count++] = Band{y, y + 1, left, right};
        return;
    }
    Band& b = bands[i >= 0 ? i : count - 1];
    b.bottom = y + 1;
    b.left = std::min(b.left, left);
    b.right = std::max(b.right, right);
}

// The bands onto the surface, and only they sent; the whole surface (the
// bars too) when `whole`, after a change of size, an expose or a new mode.
void Draw(const Band* bands, int count, bool whole) {
    if (!visible || minimized) return;
    SDL_Surface* target = SDL_GetWindowSurface(handle);
    if (target == nullptr) return;
    if (target->w != surfaceW || target->h != surfaceH) {
        Layout();
        target = SDL_GetWindowSurface(handle);
        if (target == nullptr) return;
        whole = true;
    }
    if (!ArgbSurface(target) && target->format->BytesPerPixel < 2) return;  // a palette display
    const SDL_Rect& f = frameRect;
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return;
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
        if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
        SDL_FillRects(target, bars, 4, SDL_MapRGB(target->format, 0, 0, 0));
        if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return;
        Scale(target, 0, f.h, 0, f.w);
        if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
        SDL_UpdateWindowSurface(handle);
        return;
    }
    std::array<SDL_Rect, MaxBands> sent;
    int n = 0;
    for (int i = 0; i < count; ++i) {
        int top = 0, bottom = 0, left = 0, right = 0;
        placement::SurfacePixelsOf(where.rows, bands[i].top, bands[i].bottom, top, bottom);
        placement::SurfacePixelsOf(where.columns, bands[i].left, bands[i].right, left, right);
        if (top >= bottom || left >= right) continue;
        Scale(target, top, bottom, left, right);
        sent[n++] = SDL_Rect{f.x + left, f.y + top, right - left, bottom - top};
    }
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    if (n > 0) SDL_UpdateWindowSurfaceRects(handle, sent.data(), n);
}

}  // namespace

void Render() { Draw(nullptr, 0, true); }

// Only the rectangles that changed since the last picture are scaled and
// sent: a stroke or a pointer move touches a few cells of the frame.
void Present(const Picture& picture) {
    if (!graphics) {
        lastValid = false;  // the rows the next picture brings are not all that changed
        return;
    }
    const auto& colours = *picture.colours;
    // Only the columns whose indices changed, or that the arrow leaves or
    // enters, are made anew; with new colours, all of them.
    const bool whole = !lastValid || colours != lastColours || picture.changed == nullptr;
    // Each row is made, compared with the shown one and copied into it before
    // the next: no second frame of 256 KB is kept for it.
    std::array<std::uint32_t, FrameWidth> row;
    std::array<Band, MaxBands> bands;
    int count = 0;
    for (int y = 0; y < FrameHeight; ++y) {
        int left = FrameWidth, right = 0;
        const auto take = [&](int from, int to) {
            left = std::min(left, std::max(from, 0));
            right = std::max(right, std::min(to, FrameWidth));
        };
        if (whole) {
            take(0, FrameWidth);
        } else if (picture.changed[y].left < picture.changed[y].right) {
            take(picture.changed[y].left, picture.changed[y].right);
        }
        const auto underArrow = [y](bool visible, int top) {
            return visible && y >= top && y < top + static_cast<int>(Arrow.size());
        };
        if (underArrow(lastCursor, lastCursorY)) take(lastCursorX, lastCursorX + ArrowWidth);
        const bool arrowHere = underArrow(picture.cursorVisible, picture.cursorY);
        if (arrowHere) take(picture.cursorX, picture.cursorX + ArrowWidth);
        if (left >= right) continue;
        const std::uint8_t* indices = picture.frame + static_cast<std::size_t>(y) * FrameWidth;
        for (int x = left; x < right; ++x) row[x] = colours[indices[x]];
        if (arrowHere) DrawArrowRow(row, picture.cursorX, y - picture.cursorY);
        const std::uint32_t* now = row.data();
        std::uint32_t* was = &shown[y * FrameWidth];
        // The changes of a row far apart (a painted cell and the tile views
        // beside the grid) go in bands of their own, not one across both.
        for (int x = left; x < right;) {
            while (x < right && now[x] == was[x]) ++x;
            if (x == right) break;
            int end = x + 1;  // one past the last change of this part
            for (int look = end; look < right && look - end < BandGap; ++look)
                if (now[look] != was[look]) end = look + 1;
            std::memcpy(was + x, now + x, (end - x) * sizeof(std::uint32_t));
            Join(bands, count, y, x, end);
            x = end;
        }
    }
    lastColours = colours;
    lastValid = true;
    lastCursor = picture.cursorVisible;
    lastCursorX = picture.cursorX;
    lastCursorY = picture.cursorY;
    if (count > 0) Draw(bands.data(), count, false);
}

namespace {

// A picture of another size than the one shown: placed anew and drawn whole.
// The buffer is made anew, so that the text screen's larger one is given
// back once the frame is shown.
void Resize(int w, int h) {
    if (w == frameW && h == frameH && shown.size() == static_cast<std::size_t>(w) * h) return;
    frameW = w;
    frameH = h;
    // The old one is given back before the new one is made: the text
    // screen's 1 MB and the frame's are never held together.
    shown = std::vector<std::uint32_t>();
    shown.assign(static_cast<std::size_t>(w) * h, Black);
    if (handle != nullptr) Layout();
}

}  // namespace

void Graphics(bool on) {
    graphics = on;
    if (on) {
        Resize(FrameWidth, FrameHeight);
        std::fill(shown.begin(), shown.end(), Black);  // until the first picture
        lastValid = false;
        SDL_RaiseWindow(handle);
        Render();
    }
}

void ShowText() {
    if (graphics || handle == nullptr) return;
    Resize(text::ScreenW, text::ScreenH);
    text::Draw(shown.data());
    Render();
}

void SetTitle(const char* title) { SDL_SetWindowTitle(handle, title); }

bool Showing() { return visible; }
bool InGraphics() { return graphics; }

void SetMinimized(bool on) { minimized = on; }

namespace {

SDL_Rect windowed{};          // where the window was before full screen
bool ownFullscreen = false;   // full screen made by hand, for want of a window manager

// Full screen is a window manager's to give: SDL asks it to, and without one
// the request changes SDL's idea of the size but not the window's.
bool WindowManagerRuns() {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (xDisplay != nullptr) {
        const Atom check = XInternAtom(xDisplay, "_NET_SUPPORTING_WM_CHECK", True);
        if (check == None) return false;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const bool found = XGetWindowProperty(xDisplay, DefaultRootWindow(xDisplay), check, 0, 1, False, XA_WINDOW,
                                              &type, &format, &count, &after, &data) == Success &&
                           type == XA_WINDOW && count == 1;
        if (data != nullptr) XFree(data);
        return found;
    }
#endif
    return true;
}

}  // namespace

void ToggleFullscreen() {
    fullscreen = !fullscreen;
    if (fullscreen) {
        SDL_GetWindowPosition(handle, &windowed.x, &windowed.y);
        SDL_GetWindowSize(handle, &windowed.w, &windowed.h);
        SDL_Rect screen{};
        if (!WindowManagerRuns() && SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(handle), &screen) == 0) {
            // The window itself made as large as the screen, over it.
            ownFullscreen = true;
            SDL_SetWindowPosition(handle, screen.x, screen.y);
            SDL_SetWindowSize(handle, screen.w, screen.h);
        } else {
            SDL_SetWindowFullscreen(handle, SDL_WINDOW_FULLSCREEN_DESKTOP);
        }
    } else if (ownFullscreen) {
        ownFullscreen = false;
        SDL_SetWindowSize(handle, windowed.w, windowed.h);
        SDL_SetWindowPosition(handle, windowed.x, windowed.y);
    } else {
        SDL_SetWindowFullscreen(handle, 0);
    }
    Layout();
    Render();
}

const placement::Placement& Where() { return where; }

bool IsOurs(Uint32 windowId) { return windowId == SDL_GetWindowID(handle); }

bool Create(const char* title, std::string* why) {
    int w = 0, h = 0;
    DefaultSize(w, h);
    givenW = w;
    givenH = h;
    handle = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                              SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (handle == nullptr) {
        if (why) *why = SDL_GetError();
        return false;
    }
    SDL_SetWindowMinimumSize(handle, windowsize::MinimumW, windowsize::MinimumH);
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
    // Open from the start, on the text screen: a run without a terminal
    // shows its start-up lines and takes its first key here.
    graphics = false;
    visible = true;
    SDL_ShowWindow(handle);
    minimized = (SDL_GetWindowFlags(handle) & SDL_WINDOW_MINIMIZED) != 0;
    Resize(FrameWidth, FrameHeight);  // black until the text screen is first drawn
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
        const timespec timeout{maxMicros / 1000000, static_cast<long>(maxMicros % 1000000) * 1000};
        const bool forever = maxMicros == Backend::NothingDue;
        return ::ppoll(watched, input >= 0 ? 2 : 1, forever ? nullptr : &timeout, nullptr) != 0;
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
    if (handle != nullptr && !fullscreen) {
        // A size that a person chose (not the one the window opened at) is
        // kept for the next start.
        int w = 0, h = 0;
        SDL_GetWindowSize(handle, &w, &h);
        if (w != givenW || h != givenH) windowsize::Keep(w, h);
    }
    if (handle) SDL_DestroyWindow(handle);
    handle = nullptr;
    visible = graphics = false;
    surfaceW = surfaceH = 0;
}

}  // namespace pc::sdl::video
