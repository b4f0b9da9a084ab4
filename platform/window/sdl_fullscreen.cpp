// Full screen and back (Alt+Enter): the window manager's to give where one
// runs; without one, the window itself made as large as the screen.
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#endif

#include "platform/window/sdl_parts.h"
#include "platform/window/sdl_state.h"

namespace window::sdl::video {

namespace {

// Full screen is a window manager's to give: SDL asks it to, and without one
// the request changes SDL's idea of the size but not the window's.
bool WindowManagerRuns() {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (Display* display = S().video.xDisplay; display != nullptr) {
        const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
        if (check == None) return false;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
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
    VideoState& v = S().video;
    v.fullscreen = !v.fullscreen;
    if (v.fullscreen) {
        SDL_GetWindowPosition(v.handle, &v.windowed.x, &v.windowed.y);
        SDL_GetWindowSize(v.handle, &v.windowed.w, &v.windowed.h);
        SDL_Rect screen{};
        if (!WindowManagerRuns() && SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(v.handle), &screen) == 0) {
            // The window itself made as large as the screen, over it.
            v.ownFullscreen = true;
            SDL_SetWindowPosition(v.handle, screen.x, screen.y);
            SDL_SetWindowSize(v.handle, screen.w, screen.h);
        } else {
            SDL_SetWindowFullscreen(v.handle, SDL_WINDOW_FULLSCREEN_DESKTOP);
        }
    } else if (v.ownFullscreen) {
        v.ownFullscreen = false;
        SDL_SetWindowSize(v.handle, v.windowed.w, v.windowed.h);
        SDL_SetWindowPosition(v.handle, v.windowed.x, v.windowed.y);
    } else {
        SDL_SetWindowFullscreen(v.handle, 0);
    }
    Layout();
    Render();
}

}  // namespace window::sdl::video
