// The emulated PC: every device state a program can see lives here, so that
// the desktop and the headless backend behave alike above this file.
#include "platform/pc.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <new>

#include "platform/input.h"
#include "platform/script.h"
#include "platform/terminal.h"

namespace pc {

void PollStdinScript();  // script.cpp

namespace {

constexpr std::uint64_t RefreshMicros = 1000000 / 70;  // mode 0x13 runs at 70 Hz
constexpr std::uint64_t RetraceMicros = 1000;          // vertical blank of each refresh
// A program that only watches the mouse (a held button) waits for events
// after this many polls that found nothing new; one that asks the keyboard
// waits each time the answer is no and nothing else has happened.
constexpr int IdleMousePollsBeforeWait = 1024;
// The OS is asked for events at most this often; a wait asks it anyway.
constexpr std::uint64_t PumpMicros = 500;
// The longest idle wait: a wait ends at once on input, so this only bounds
// how often an idle program looks round.
constexpr std::uint64_t LongestIdleMicros = 50000;
// Every call after which a program shows a new picture is a hint to look at
// it; this slower look finds any change that came without one.
constexpr std::uint64_t UnhintedLookMicros = 100000;

struct Dac {
    std::uint8_t entries[256][3] = {};
    std::uint8_t writeIndex = 0, writeComponent = 0;
    std::uint8_t readIndex = 0, readComponent = 0;
};

struct Mouse {
    int rawX = 0, rawY = 0;  // where the pointer is, before the range
    int x = 0, y = 0;        // the driver's position, always within the range
    int xmin = 0, xmax = 639, ymin = 0, ymax = 199;
    std::uint16_t buttons = 0;
    std::deque<std::uint16_t> pendingButtons;
    int hideCounter = -1;  // shown at 0
};

struct State {
    std::unique_ptr<Backend> backend;
    std::uint8_t vram[SegmentSize] = {};
    Dac dac;
    std::array<std::uint32_t, 256> colours{};
    bool coloursStale = true;
    std::uint8_t mode = ModeText;

    std::deque<std::uint16_t> keys;
    Script script;
    long mousePollsLeft = 0;  // of the script's front mouse step
    bool pendingRelease = false;
    int unwatchedKeyTests = 0;  // empty-buffer key tests since the last mouse poll
    bool scriptMouse = false; // the pointer follows the script, not the OS

    Mouse mouse;

    ExitProc exitProc = nullptr;
    CloseMeans closeMeans = CloseMeans::Key;
    bool closeRequested = false;

    // What the backend shows now.
    std::uint8_t shown[FrameBytes] = {};
    bool everShown = false;
    bool shownCursor = false;
    int shownCursorX = -1, shownCursorY = -1;
    bool shownColoursStale = true;
    std::uint64_t lastPresent = 0;
    std::uint64_t lastLook = 0;  // the last time the picture was compared with the shown one
    bool hint = false;           // a platform call may have changed the picture
    bool sawDisplay = false;     // the last look at the status register was outside the blank
    long presents = 0;

    bool news = false;  // input arrived since the last wait
    int idleMousePolls = 0;
    std::uint64_t lastPump = 0;
    int failAllocationIn = -1;
    bool terminalInput = false;
};

State* state = nullptr;
volatile std::sig_atomic_t breakFlag = 0;
SignalSave signalSave = nullptr;

State& S() {
    if (state == nullptr) {
        std::fputs("emulated PC used before Install\n", stderr);
        std::abort();
    }
    return *state;
}

std::uint8_t Expand(std::uint8_t v) { return static_cast<std::uint8_t>((v * 255 + 31) / 63); }

void RebuildColours(State& s) {
    for (int e = 0; e < 256; ++e) {
        s.colours[e] = 0xFF000000u | (std::uint32_t{Expand(s.dac.entries[e][0])} << 16) |
                       (std::uint32_t{Expand(s.dac.entries[e][1])} << 8) | Expand(s.dac.entries[e][2]);
    }
    s.coloursStale = false;
    s.shownColoursStale = true;
}

bool CursorVisible(const State& s) { return s.mouse.hideCounter >= 0 && s.mode == ModeGraphics; }

// Shows the picture when something visible changed, at most once a refresh.
void MaybePresent(State& s) {
    if (s.mode != ModeGraphics) return;
    const std::uint64_t now = s.backend->Microseconds();
    // A call that may have changed the picture (the DAC, the mode, the
    // cursor, a request for the frame's segment) is looked at as soon as a
    // present is allowed; anything else is found by one look a refresh.
    if (s.everShown && !s.hint && now - s.lastLook < UnhintedLookMicros) return;
    if (s.everShown && now - s.lastPresent < RefreshMicros) return;  // the hint waits for its turn
    s.hint = false;
    s.lastLook = now;
    if (s.coloursStale) RebuildColours(s);
    const bool cursor = CursorVisible(s);
    const int cx = s.mouse.x / 2, cy = s.mouse.y;
    const bool cursorChanged = cursor != s.shownCursor || (cursor && (cx != s.shownCursorX || cy != s.shownCursorY));
    if (s.everShown && !cursorChanged && !s.shownColoursStale && std::memcmp(s.shown, s.vram, FrameBytes) == 0) return;
    std::memcpy(s.shown, s.vram, FrameBytes);
    s.shownCursor = cursor;
    s.shownCursorX = cx;
    s.shownCursorY = cy;
    s.shownColoursStale = false;
    s.everShown = true;
    s.lastPresent = now;
    ++s.presents;
    s.backend->Present(Picture{s.shown, &s.colours, cursor, cx, cy});
}

void ClampMouse(Mouse& m) {
    m.x = m.rawX < m.xmin ? m.xmin : (m.rawX > m.xmax ? m.xmax : m.rawX);
    m.y = m.rawY < m.ymin ? m.ymin : (m.rawY > m.ymax ? m.ymax : m.rawY);
}

// Takes in what the outside world has to say; called from every platform call.
void Service(State& s) {
    const std::uint64_t now = s.backend->Microseconds();
    if (now - s.lastPump >= PumpMicros || now < s.lastPump) {
        s.lastPump = now;
        if (s.terminalInput) terminal::Poll();
        PollStdinScript();
        s.backend->Pump();
    }
    MaybePresent(s);
}

// How long an idle wait may last before the next look at the picture is due.
std::uint32_t IdleAllowance(State& s) {
    if (s.mode != ModeGraphics) return LongestIdleMicros;
    const std::uint64_t now = s.backend->Microseconds();
    const std::uint64_t due = s.hint ? s.lastPresent + RefreshMicros : s.lastLook + UnhintedLookMicros;
    if (due <= now) return 0;
    return static_cast<std::uint32_t>(due - now < LongestIdleMicros ? due - now : LongestIdleMicros);
}

void Wait(State& s) {
    s.backend->Idle(IdleAllowance(s));
    s.lastPump = 0;  // take what the wait brought at once
    s.news = false;
    s.idleMousePolls = 0;
    Service(s);
}

bool ScriptExhausted(const State& s) { return s.script.ended && s.script.steps.empty(); }

// The program looks at the keyboard and not at the mouse (a blocking read, or
// several key tests with no mouse poll between them): the script's mouse steps in
// front of the next key go by unseen, as a hand moving while nobody looks.
void SkipUnwatchedMouseSteps(State& s) {
    bool skipped = false;
    while (!s.script.steps.empty() && !s.script.steps.front().isKey) {
        const Script::Step& step = s.script.steps.front();
        s.mouse.rawX = step.x;
        s.mouse.rawY = step.y;
        s.scriptMouse = true;
        s.script.steps.pop_front();
        skipped = true;
    }
    if (skipped) {
        s.mousePollsLeft = 0;
        s.pendingRelease = false;
        s.mouse.buttons = 0;
        ClampMouse(s.mouse);
    }
}

// The program found the keyboard buffer empty: the script types its next key.
void TypeScriptKey(State& s) {
    if (!s.script.steps.empty() && s.script.steps.front().isKey) {
        s.keys.push_back(s.script.steps.front().key);
        s.script.steps.pop_front();
        s.news = true;
    }
}

// A keyboard call with nothing left to type and nobody at a window: the run
// ends as the break ends it.
void EndIfNoMoreKeys(State& s) {
    if (!s.keys.empty() || !ScriptExhausted(s) || s.backend->CanDeliverKeys()) return;
    ConsoleWrite("^C\n");
    Terminate(255);
}

void StartMouseStep(State& s) {
    while (!s.script.steps.empty() && !s.script.steps.front().isKey && s.mousePollsLeft <= 0) {
        const Script::Step& step = s.script.steps.front();
        if (step.polls > 0) {
            s.mousePollsLeft = step.polls;
            s.scriptMouse = true;
            s.mouse.rawX = step.x;
            s.mouse.rawY = step.y;
            s.mouse.buttons = step.buttons;
            ClampMouse(s.mouse);
            return;
        }
        s.script.steps.pop_front();
    }
}

// One poll of function 3 as the script sees it.
void ScriptMousePoll(State& s) {
    if (s.mousePollsLeft <= 0) StartMouseStep(s);
    if (s.mousePollsLeft > 0) {
        if (--s.mousePollsLeft == 0) {
            // The step's state was seen for its polls; then the hand lets go.
            s.script.steps.pop_front();
            s.pendingRelease = true;
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------

void Install(std::unique_ptr<Backend> backend, Script script) {
    delete state;
    state = new State;
    state->backend = std::move(backend);
    state->script = std::move(script);
    state->terminalInput = false;
    breakFlag = 0;
    RebuildColours(*state);
}

Backend& CurrentBackend() { return *S().backend; }

void EnableTerminalInput() { S().terminalInput = true; }

bool StdinScriptEnabled();  // script.cpp

int WatchedInputFd() {
    if (state == nullptr) return -1;
    return (state->terminalInput || StdinScriptEnabled()) ? 0 : -1;
}

void AppendScript(const Script& more, bool ended) {
    State& s = S();
    for (const auto& step : more.steps) s.script.steps.push_back(step);
    s.script.ended = ended;
    s.unwatchedKeyTests = 0;
}

// --- VGA ---------------------------------------------------------------------

// A program that writes the frame in a long run (the converter's blind) asks
// for the segment at each row: the picture is shown at the refresh rate
// while the run lasts.
std::uint8_t* VideoMemory() {
    State& s = S();
    MaybePresent(s);
    s.hint = true;  // the caller is about to write
    return s.vram;
}

void OutPort(std::uint16_t port, std::uint8_t value) {
    State& s = S();
    Dac& d = s.dac;
    switch (port) {
        case DacWriteIndex:
            d.writeIndex = value;
            d.writeComponent = 0;
            break;
        case DacReadIndex:
            d.readIndex = value;
            d.readComponent = 0;
            break;
        case DacData:
            d.entries[d.writeIndex][d.writeComponent] = value & 0x3F;
            if (++d.writeComponent == 3) {
                d.writeComponent = 0;
                ++d.writeIndex;
            }
            s.coloursStale = true;
            s.hint = true;
            break;
        default:
            break;
    }
}

std::uint8_t InPort(std::uint16_t port) {
    State& s = S();
    if (port == DacData) {
        Dac& d = s.dac;
        const std::uint8_t v = d.entries[d.readIndex][d.readComponent];
        if (++d.readComponent == 3) {
            d.readComponent = 0;
            ++d.readIndex;
        }
        return v;
    }
    if (port != InputStatus1) return 0xFF;
    Service(s);
    const std::uint64_t now = s.backend->Microseconds();
    const std::uint64_t phase = now % RefreshMicros;
    const std::uint64_t displayEnds = RefreshMicros - RetraceMicros;
    if (phase < displayEnds) {
        // A program waiting for the retrace spins on this port; rather than
        // burn the whole frame, the second look in a row at the displayed
        // part sleeps until just before the blank. The first look answers at
        // once, so a wait for the end of a blank ends when the blank does.
        const std::uint64_t left = displayEnds - phase;
        if (s.sawDisplay && left > 2000) s.backend->Sleep(static_cast<std::uint32_t>((left - 1000) / 1000));
        s.sawDisplay = true;
        return 0;
    }
    s.sawDisplay = false;
    return RetraceBit;
}

void SetMode(std::uint8_t mode) {
    State& s = S();
    if (mode == ModeGraphics) {
        std::memset(s.vram, 0, sizeof s.vram);
        // The BIOS default palette begins with the 16 text colours; entry 0 is black.
        static constexpr std::uint8_t ega[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                                    {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                                    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                                    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
        for (int e = 0; e < 256; ++e) {
            for (int c = 0; c < 3; ++c) {
                std::uint8_t v;
                if (e < 16) {
                    v = ega[e][c];
                } else if (e < 32) {
                    v = static_cast<std::uint8_t>((e - 16) * 63 / 15);  // grey ramp
                } else {
                    v = 0;
                }
                s.dac.entries[e][c] = v;
            }
        }
        s.coloursStale = true;
        s.mode = ModeGraphics;
        s.everShown = false;
        s.backend->GraphicsMode(true);
        MaybePresent(s);
    } else if (mode == ModeText) {
        s.mode = ModeText;
        s.backend->GraphicsMode(false);
        ConsoleClear();
    }
}

std::uint8_t CurrentMode() { return S().mode; }

bool PresentCanHappen() {
    State& s = S();
    return s.mode == ModeGraphics && s.backend->ShowsPictures();
}

// --- Keyboard ------------------------------------------------------------------

bool KeyWaiting() {
    State& s = S();
    Service(s);
    s.idleMousePolls = 0;
    if (!s.keys.empty()) return true;
    if (++s.unwatchedKeyTests >= 3) SkipUnwatchedMouseSteps(s);
    EndIfNoMoreKeys(s);
    TypeScriptKey(s);
    if (s.news) {
        s.news = false;
    } else {
        Wait(s);
    }
    return false;
}

std::uint16_t WaitKey() {
    State& s = S();
    s.hint = true;  // a program that waits for a key has drawn what it shows
    Service(s);
    while (s.keys.empty()) {
        if (breakFlag) return 0;  // the BIOS puts 0000h for Ctrl+Break
        SkipUnwatchedMouseSteps(s);
        EndIfNoMoreKeys(s);
        TypeScriptKey(s);
        if (!s.keys.empty()) break;
        Wait(s);
    }
    s.news = false;
    const std::uint16_t entry = s.keys.front();
    s.keys.pop_front();
    return entry;
}

bool BreakPending() { return breakFlag != 0; }
void ClearBreak() { breakFlag = 0; }

namespace input {

void PushKey(std::uint16_t entry) {
    State& s = S();
    if (s.keys.size() < KeyBufferSize) s.keys.push_back(entry);
    s.news = true;
}

void PushBreak() { breakFlag = 1; }

void PointerMoved(int x, int y) {
    State& s = S();
    if (s.scriptMouse) return;
    s.mouse.rawX = x;
    s.mouse.rawY = y;
    ClampMouse(s.mouse);
    s.news = true;
    s.hint = true;
}

void Buttons(std::uint16_t buttons) {
    State& s = S();
    s.mouse.pendingButtons.push_back(buttons);
    s.news = true;
}

void CloseRequested() {
    State& s = S();
    s.news = true;
    if (s.closeMeans == CloseMeans::Key) {
        PushKey(0x011B);  // Esc
    } else {
        s.closeRequested = true;
    }
}

}  // namespace input

void SetCloseMeans(CloseMeans means) { S().closeMeans = means; }

bool TakeCloseRequest() {
    State& s = S();
    const bool was = s.closeRequested;
    s.closeRequested = false;
    return was;
}

// --- Mouse driver ----------------------------------------------------------------

void MouseInterrupt(MouseRegs& r) {
    State& s = S();
    Mouse& m = s.mouse;
    switch (r.ax) {
        case 1:
            if (m.hideCounter < 0) ++m.hideCounter;
            s.hint = true;  // RefreshScreen ends here: the new frame is in place
            MaybePresent(s);
            break;
        case 2:
            --m.hideCounter;
            s.hint = true;
            break;
        case 3: {
            Service(s);
            s.unwatchedKeyTests = 0;
            const int oldX = m.x, oldY = m.y;
            const std::uint16_t oldButtons = m.buttons;
            if (s.pendingRelease) {
                m.buttons = 0;
                s.pendingRelease = false;
            }
            ScriptMousePoll(s);
            if (!s.scriptMouse && !m.pendingButtons.empty()) {
                m.buttons = m.pendingButtons.front();
                m.pendingButtons.pop_front();
            }
            r.bx = m.buttons;
            r.cx = static_cast<std::uint16_t>(m.x);
            r.dx = static_cast<std::uint16_t>(m.y);
            if (m.x != oldX || m.y != oldY || m.buttons != oldButtons) {
                s.idleMousePolls = 0;
                if (m.x != oldX || m.y != oldY) s.hint = true;
            } else if (++s.idleMousePolls >= IdleMousePollsBeforeWait) {
                Wait(s);
            }
            break;
        }
        case 7:
        case 8: {
            int lo = r.cx, hi = r.dx;
            if (lo > hi) std::swap(lo, hi);
            if (r.ax == 7) {
                m.xmin = lo;
                m.xmax = hi;
            } else {
                m.ymin = lo;
                m.ymax = hi;
            }
            ClampMouse(m);
            s.hint = true;
            break;
        }
        default:
            break;
    }
}

// --- Speaker and timer ------------------------------------------------------------

void SpeakerTone(std::uint16_t hz) { S().backend->Tone(hz); }
void SpeakerOff() { S().backend->Tone(0); }
std::uint64_t Milliseconds() { return S().backend->Microseconds() / 1000; }

void Sleep(std::uint32_t ms) {
    State& s = S();
    if (ms == 0) return;
    const std::uint64_t until = s.backend->Microseconds() + std::uint64_t{ms} * 1000;
    // Keep the window alive while waiting: events and presents in slices.
    for (;;) {
        Service(s);
        const std::uint64_t now = s.backend->Microseconds();
        if (now >= until) break;
        const std::uint64_t left = until - now;
        s.backend->Sleep(static_cast<std::uint32_t>(left > 5000 ? 5 : (left + 999) / 1000));
    }
}

// --- Console ------------------------------------------------------------------------

void ConsoleWrite(std::string_view text) { S().backend->ConsoleWrite(text); }
void ConsoleColour(std::uint8_t colour) { S().backend->ConsoleColour(colour & 15); }
void ConsoleClear() { S().backend->ConsoleClear(); }
// Both backends write the console through the terminal module.
int TakeConsoleFailure() { return terminal::TakeWriteFailure(); }

// --- Program end ---------------------------------------------------------------------

ExitProc GetExitProc() { return S().exitProc; }
void SetExitProc(ExitProc proc) { S().exitProc = proc; }

int Finish(int code) {
    State& s = S();
    while (s.exitProc != nullptr) {
        ExitProc proc = s.exitProc;
        s.exitProc = nullptr;
        proc();
    }
    s.backend->Tone(0);
    return code;
}

void Terminate(int code) { throw ProgramEnd{Finish(code)}; }

void FatalStop(int number, const char* file, unsigned line) {
    std::uint32_t h = 2166136261u;
    for (const char* p = file; *p != 0; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
    char text[64];
    std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.\n", number % 1000,
                  static_cast<unsigned>((h ^ (h >> 16)) & 0xFFFF), line & 0xFFFFu);
    ConsoleWrite(text);
    Terminate(number);
}

std::uint8_t* Allocate(std::size_t bytes, const char* file, unsigned line) {
    State& s = S();
    if (s.failAllocationIn >= 0 && s.failAllocationIn-- == 0) FatalStop(203, file, line);
    auto* block = new (std::nothrow) std::uint8_t[bytes];
    if (block == nullptr) FatalStop(203, file, line);
    return block;
}

void Release(std::uint8_t* block) { delete[] block; }

long PresentCount() { return S().presents; }
std::uint64_t LastPresentMicros() { return S().lastPresent; }

void FailAllocation(int afterCalls) { S().failAllocationIn = afterCalls; }

void SetSignalSave(SignalSave save) { signalSave = save; }
SignalSave CurrentSignalSave() { return signalSave; }

}  // namespace pc
