// The SDL backend's parts, shared among its files (platform/sdl_*.cpp) and
// nothing else: SDL is used in these files only.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/backend.h"
#include "platform/pc/keyevents.h"
#include "platform/window/placement.h"

namespace window::sdl {

// sdl_audio.cpp: the speaker, synthesised on SDL's audio thread.
namespace audio {
void Tone(std::uint16_t hz);  // 0: silence
bool IdleCheck();             // a faded-out speaker stops its device; true when it is still
void Close();
}  // namespace audio

// sdl_text.cpp: the PC's text screen, written as the console is.
namespace text {
void Write(std::string_view s);
void Colour(std::uint8_t colour);
void Clear();
constexpr int ScreenW = 640, ScreenH = 400;
// The screen as a picture of ScreenW x ScreenH pixels, 0xAARRGGBB, into `out`.
void Draw(std::uint32_t* out);
}  // namespace text

// sdl_video.cpp: the window; sdl_present.cpp: the picture in it;
// sdl_fullscreen.cpp: full screen; sdl_wait.cpp: the idle wait.
namespace video {

constexpr std::uint32_t Black = 0xFF000000u;  // 0xAARRGGBB, as the pictures are

bool Create(const char* title, std::string* why);
void Destroy();
// Mode 0x13 on, or off: the window then shows the text screen.
void Graphics(bool on);
void ShowText();  // the text screen drawn as it is now
void SetTitle(const char* title);
bool Showing();     // the window is open
bool InGraphics();
void Present(const pc::Picture& picture);
void Layout();  // after a change of the window's size
void Render();  // the last picture again
void SetMinimized(bool minimized);
void ToggleFullscreen();
const placement::Placement& Where();
void SetScaling(placement::Scaling how);
bool IsOurs(Uint32 windowId);
// Waits up to maxMicros for the display or the terminal (or key script) to
// have news; false when surely neither has.
bool WaitForEvents(std::uint32_t maxMicros);

}  // namespace video

// sdl_hangup.cpp: once SDL has opened the X display, its loss ends the run
// as a hang-up does (the rescue, the terminal restored), with
// DisplayLostExitCode and one line on standard error.
void WatchForLostDisplay(const char* programName);

// sdl_pointer.cpp: the OS pointer as the mouse driver's.
namespace pointer {
void Moved(int wx, int wy);  // window points
void Button(Uint8 button, int wx, int wy, bool down);
void LetGo();            // the window went away under a held button
void TakeRealButtons();  // on focus or pointer back: what was let go elsewhere is let go
void ShowOsPointer();    // the OS pointer back, as when the window is hidden
}  // namespace pointer

// sdl_keys.cpp: SDL's key and text events as BIOS keyboard entries, through
// the key event decoder that the page shares (platform/pc/keyevents.h).
struct KeyDecoder {
    using Output = pc::keyevents::Decoder::Output;
    void KeyDown(const SDL_Keysym& key, bool repeat, Output& out);
    void Text(const char* text, Output& out);
    // The end of a batch of events: an Alt key whose text never came was Alt+key.
    void Flush(Output& out);

    pc::keyevents::Decoder decoder;
};

}  // namespace window::sdl
