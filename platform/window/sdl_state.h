// The window module's state: everything its files keep from one call to the
// next, in one place (as the PC's own is in platform/pc/pcstate.h), made
// anew for each backend. Private to the sdl_ files.
//
// Three things stay where they are, each for a reader that cannot come
// here: the speaker's queue and tone (sdl_audio.cpp), which SDL's audio
// thread reads while the program's thread runs; the line that Xlib's
// handler for a lost display writes (sdl_hangup.cpp), fixed memory made
// ready before that handler can run; and the program's table of functions
// (sdl_module.cpp), which that handler also calls through.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/pc/pc.h"
#include "platform/window/placement.h"
#include "platform/window/sdl_parts.h"

// Xlib's display, named without Xlib's header and its macros.
struct _XDisplay;

namespace window::sdl {

// sdl_video.cpp, sdl_present.cpp, sdl_fullscreen.cpp, sdl_wait.cpp: the
// window and the picture in it.
struct VideoState {
    SDL_Window* handle = nullptr;
    int givenW = 0, givenH = 0;        // the size the window opened at
    int surfaceW = 0, surfaceH = 0;    // the window surface's size that Layout placed the frame in
    placement::Scaling scaling = placement::Scaling::Sharp;
    placement::Placement where;        // the frame in the surface, from Layout
    SDL_Rect frameRect{0, 0, 1, 1};
    std::vector<std::uint32_t> converted;  // a scaled rectangle, for a surface that is not ARGB
    bool graphics = false;  // mode 0x13 is on; otherwise the window shows the text screen
    bool visible = false;
    bool minimized = false;
    bool fullscreen = false;
    SDL_Rect windowed{};         // where the window was before full screen
    bool ownFullscreen = false;  // full screen made by hand, for want of a window manager
    // The picture shown: mode 0x13's frame, or the text screen.
    int frameW = pc::FrameWidth, frameH = pc::FrameHeight;
    std::vector<std::uint32_t> shown;  // the last picture, cursor included
    // The last picture presented, as the PC gave it: what the next need not make again.
    std::array<std::uint32_t, 256> lastColours{};
    bool lastValid = false;
    bool lastCursor = false;
    int lastCursorX = 0, lastCursorY = 0;
    _XDisplay* xDisplay = nullptr;  // set when SDL runs on X11: idle waits poll its socket
};

// sdl_text.cpp: the PC's text screen.
struct TextState {
    static constexpr int Columns = 80, Rows = 25;
    static constexpr std::uint8_t StartColour = 7;
    struct Cell {
        char c = ' ';
        std::uint8_t colour = StartColour;
    };
    std::array<Cell, Columns * Rows> cells{};
    int column = 0, row = 0;
    std::uint8_t colour = StartColour;
};

// sdl_pointer.cpp: the OS pointer as the mouse driver's.
struct PointerState {
    std::uint16_t buttons = 0;
    bool osPointerHidden = false;
};

// sdl_audio.cpp, the program's side: the device the audio thread plays on.
struct AudioState {
    SDL_AudioDeviceID device = 0;
    bool tried = false;
    bool paused = true;
    std::uint16_t lastQueued = 0;
};

// sdl_backend.cpp: the events of one pump.
struct EventState {
    KeyDecoder keyDecoder;
    bool closeSeen = false;  // in this pump: a quit that follows is the same request
    // In this pump: the window is drawn whole once its events are taken. A
    // window that opens brings several (shown, exposed) that each would draw it.
    bool renderDue = false;
};

struct State {
    VideoState video;
    TextState text;
    PointerState pointer;
    AudioState audio;
    EventState events;
};

// The module's state; ResetState makes it as a new backend finds it.
State& S();
void ResetState();

}  // namespace window::sdl
