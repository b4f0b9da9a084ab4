// The display on SDL: the window that shows mode 0x13 at 4:3 or the text
// screen, opened at the size a person gave it last. A 320x200 frame needs
// no GPU: it is scaled into the window's own surface (sdl_present.cpp),
// which on X is shared memory that the server copies from, with no OpenGL
// driver loaded at all.
#include <SDL_syswm.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/window/placement.h"
#include "platform/window/sdl_parts.h"
#include "platform/window/sdl_state.h"
#include "platform/window/windowsize.h"

namespace window::sdl {

State& S() {
    static State state;
    return state;
}

void ResetState() { S() = State{}; }

namespace video {

namespace {

void DefaultSize(int& w, int& h) {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{0, 0, 1280, 960};
    if (windowsize::Kept(w, h)) {
        // A size from a larger screen than this one is not kept.
        if (w <= usable.w && h <= usable.h) return;
    }
    placement::FirstWindowSize(usable.w, usable.h, w, h);
}

// A picture of another size than the one shown: placed anew and drawn whole.
// The buffer is made anew, so that the text screen's larger one is given
// back once the frame is shown.
void Resize(int w, int h) {
    VideoState& v = S().video;
    if (w == v.frameW && h == v.frameH && v.shown.size() == static_cast<std::size_t>(w) * h) return;
    v.frameW = w;
    v.frameH = h;
    // The old one is given back before the new one is made: the text
    // screen's 1 MB and the frame's are never held together.
    v.shown = std::vector<std::uint32_t>();
    v.shown.assign(static_cast<std::size_t>(w) * h, Black);
    if (v.handle != nullptr) Layout();
}

}  // namespace

void SetScaling(placement::Scaling how) { S().video.scaling = how; }

void Graphics(bool on) {
    VideoState& v = S().video;
    v.graphics = on;
    if (on) {
        Resize(pc::FrameWidth, pc::FrameHeight);
        std::fill(v.shown.begin(), v.shown.end(), Black);  // until the first picture
        v.lastValid = false;
        SDL_RaiseWindow(v.handle);
        Render();
    }
}

void ShowText() {
    VideoState& v = S().video;
    if (v.graphics || v.handle == nullptr) return;
    Resize(text::ScreenW, text::ScreenH);
    text::Draw(v.shown.data());
    Render();
}

void SetTitle(const char* title) { SDL_SetWindowTitle(S().video.handle, title); }

bool Showing() { return S().video.visible; }
bool InGraphics() { return S().video.graphics; }

void SetMinimized(bool on) { S().video.minimized = on; }

const placement::Placement& Where() { return S().video.where; }

bool IsOurs(Uint32 windowId) { return windowId == SDL_GetWindowID(S().video.handle); }

bool Create(const char* title, std::string* why) {
    VideoState& v = S().video;
    int w = 0, h = 0;
    DefaultSize(w, h);
    v.givenW = w;
    v.givenH = h;
    v.handle = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (v.handle == nullptr) {
        if (why) *why = SDL_GetError();
        return false;
    }
    SDL_SetWindowMinimumSize(v.handle, windowsize::MinimumW, windowsize::MinimumH);
    // X windows have a surface of their own; unless told, SDL would back it
    // with an OpenGL renderer. Elsewhere (Wayland, KMS) the texture SDL then
    // makes is the only way to a surface. Presents are paced by the PC, never
    // by a refresh wait.
    if (const char* driver = SDL_GetCurrentVideoDriver(); driver != nullptr && std::strcmp(driver, "x11") == 0)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_GetWindowSurface(v.handle) == nullptr) {
        if (why) *why = SDL_GetError();
        return false;
    }
    SDL_StartTextInput();
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(v.handle, &info) && info.subsystem == SDL_SYSWM_X11) v.xDisplay = info.info.x11.display;
#endif
    // Open from the start, on the text screen: a run without a terminal
    // shows its start-up lines and takes its first key here.
    v.graphics = false;
    v.visible = true;
    SDL_ShowWindow(v.handle);
    v.minimized = (SDL_GetWindowFlags(v.handle) & SDL_WINDOW_MINIMIZED) != 0;
    Resize(pc::FrameWidth, pc::FrameHeight);  // black until the text screen is first drawn
    return true;
}

void Destroy() {
    VideoState& v = S().video;
    v.xDisplay = nullptr;
    if (v.handle != nullptr && !v.fullscreen) {
        // A size that a person chose (not the one the window opened at) is
        // kept for the next start.
        int w = 0, h = 0;
        SDL_GetWindowSize(v.handle, &w, &h);
        if (w != v.givenW || h != v.givenH) windowsize::Keep(w, h);
    }
    if (v.handle) SDL_DestroyWindow(v.handle);
    v.handle = nullptr;
    v.visible = v.graphics = false;
    v.surfaceW = v.surfaceH = 0;
}

}  // namespace video

}  // namespace window::sdl
