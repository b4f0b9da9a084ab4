// The emulated PC's state, private to the files that model its devices: one
// State holds everything a program can see, so that the desktop and the
// headless backend behave alike above platform/. Nothing outside platform/
// includes this.
#pragma once

#include <array>
#include <csignal>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "platform/pc/backend.h"
#include "platform/pc/install.h"
#include "platform/host/closing.h"
#include "platform/pc/pc.h"
#include "platform/host/script.h"

namespace pc::detail {

constexpr std::uint64_t RefreshMicros = 1000000 / 70;  // mode 0x13 runs at 70 Hz
// Every call after which a program shows a new picture is a hint to look at
// it; this slower look finds any change that came without one.
constexpr std::uint64_t UnhintedLookMicros = 100000;
// A moved pointer waits this long for what the program draws in answer (the
// cell a drag paints, a button lit), so that the arrow and the answer go in
// one picture; the program's next wait for input shows it at once.
constexpr std::uint64_t PointerAnswerMicros = 2000;

struct Dac {
    std::uint8_t entries[256][3] = {};
    std::uint8_t writeIndex = 0, writeComponent = 0;
    std::uint8_t readIndex = 0, readComponent = 0;
};

struct Mouse {
    int rawX = 0, rawY = 0;  // where the pointer was last, before the range
    int x = 0, y = 0;        // the driver's position, always within the range
    int xmin = 0, xmax = 639, ymin = 0, ymax = 199;
    std::uint16_t buttons = 0;
    std::deque<std::uint16_t> pendingButtons;
    int hideCounter = -1;  // shown at 0
};

// Memory mapped fresh from the system: zero, and a page costs nothing until
// it is written, so that a run that shows no picture (headless) never pays
// for the frames it does not draw.
struct FreshPages {
    explicit FreshPages(std::size_t bytes);
    ~FreshPages();
    FreshPages(const FreshPages&) = delete;
    FreshPages& operator=(const FreshPages&) = delete;
    std::uint8_t* const bytes;
    const std::size_t size;
};

struct State {
    std::unique_ptr<Backend> backend;
    FreshPages frames{SegmentSize + FrameBytes};
    std::uint8_t* const vram = frames.bytes;  // SegmentSize bytes
    bool vramWritten = false;                  // since the last mode set cleared it
    Dac dac;
    std::array<std::uint32_t, 256> colours{};
    bool coloursStale = true;
    std::uint8_t mode = ModeText;

    std::deque<std::uint16_t> keys;
    host::Script script;
    long mousePollsLeft = 0;  // of the script's front mouse step
    bool pendingRelease = false;
    int unwatchedKeyTests = 0;  // empty-buffer key tests since the last mouse poll
    bool scriptMouse = false; // the pointer follows the script, not the OS

    Mouse mouse;

    ExitProc exitProc = nullptr;
    CloseMeans closeMeans = CloseMeans::Key;
    bool closeRequested = false;

    // What the backend shows now.
    std::uint8_t* const shown = frames.bytes + SegmentSize;  // FrameBytes
    bool everShown = false;
    bool shownCursor = false;
    int shownCursorX = -1, shownCursorY = -1;
    bool shownColoursStale = true;
    std::uint64_t lastPresent = 0;
    std::uint64_t pacedFrom = 0;  // the present the next one waits a refresh behind; 0 for none
    std::uint64_t lastLook = 0;  // the last time the picture was compared with the shown one
    bool hint = false;           // a platform call may have changed the picture
    bool pointerHint = false;    // the pointer moved since the last look
    std::uint64_t pointerMovedAt = 0;
    bool sawDisplay = false;     // the last look at the status register was outside the blank
    long presents = 0;

    bool news = false;  // input arrived since the last wait
    int idleMousePolls = 0;
    // Mouse polls that found nothing new since the program took in the last
    // input, was shown its last picture or last waited.
    int quietPolls = 0;
    std::uint64_t lastPump = 0;
    int failAllocationIn = -1;
    bool terminalInput = false;
    std::uint64_t wakeBy = 0;   // the program's next idle wait ends by then; 0 for no such wish
    IdleWork idleWork = nullptr;
    bool inIdleWork = false;
    bool clockWatched = false;  // the program read the clock, slept or watched the retrace since its last idle wait
    TitleSource titleSource = nullptr;
    std::string title;  // the title the source gave last
    NoKeysEnd noKeysEnd = nullptr;  // a key is needed and none can come; null: the ended script's end
};

extern State* state;                           // machine.cpp; null before Install
extern volatile std::sig_atomic_t breakFlag;  // keyboard.cpp

State& S();  // the installed PC; aborts before Install

// machine.cpp: takes in what the outside world has to say (called from every
// platform call), and the idle wait of a program that found nothing new.
// Service reads the clock once and returns it.
std::uint64_t Service(State& s);
void Wait(State& s);

// Whether MaybePresent has anything to look at, the answer of almost every
// platform call being no.
inline bool LookDue(const State& s, std::uint64_t now) {
    return !s.everShown || s.hint || s.pointerHint || now - s.lastLook >= UnhintedLookMicros;
}

// vga.cpp
void RebuildColours(State& s);
void MaybePresent(State& s, std::uint64_t now);  // shows the picture when something visible changed
void MaybePresent(State& s);                     // the same, the clock read here
bool PictureChanged(const State& s);             // the program's picture is not the one shown
void FollowTitle(State& s);   // the title source asked, the title set when it changed

// mousedriver.cpp
void ClampMouse(Mouse& m);  // a range was set: the position into it
// The pointer is at (x, y): if that is a move, the position follows, clamped.
bool PointerAt(Mouse& m, int x, int y);
// The program reads only the keyboard: the buttons' changes since its last
// mouse poll are dropped, and the buttons read as they are now.
void DropUnwatchedButtons(State& s);

// scriptplay.cpp: the script as the keyboard and the mouse driver see it.
void SkipUnwatchedMouseSteps(State& s);
void TypeScriptKey(State& s);
void EndIfNoMoreKeys(State& s);
void ScriptMousePoll(State& s);

}  // namespace pc::detail
