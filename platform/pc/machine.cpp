// The PC's bus: the backend beneath it, the one State every device file
// shares, and how outside input is taken in and waited for.
#include <cstdio>
#include <cstdlib>

#include "platform/pc/input.h"
#include "platform/pc/install.h"
#include "platform/host/files.h"
#include "platform/pc/pcstate.h"
#include "platform/host/script.h"
#include "platform/host/terminal.h"

namespace pc {

namespace detail {

namespace {

// The OS is asked for events at most this often; a wait asks it anyway.
constexpr std::uint64_t PumpMicros = 500;
// The longest idle wait: a wait ends at once on input, so this only bounds
// how often an idle program looks round.
constexpr std::uint64_t LongestIdleMicros = 50000;
// Polls of the mouse that found nothing new after a picture, as a program
// that has gone on round its input loop makes them: the editor's pass makes
// at least five after a cell it paints (the buttons below the grid's place in
// its table), some 420 in all.
constexpr int QuietPollsOfALoop = 4;

// How long an idle wait may last before the next look at the picture is due.
std::uint32_t IdleAllowance(State& s) {
    // A lone Esc at the terminal is told from a sequence by the quiet after it.
    // A program that watches the clock between its looks at the keyboard
    // is woken for the time too.
    const bool untilInput = s.backend->SleepsUntilInput() && !(s.terminalInput && host::terminal::AwaitsMore()) &&
                            !s.clockWatched;
    s.clockWatched = false;
    // The program waits: its answer to the pointer is drawn.
    if (s.pointerHint) s.hint = true;
    // The text screen, and a picture that no one takes (a run at the
    // terminal without a window), have no look due: the wait is for input.
    if (s.mode != ModeGraphics || !s.backend->TakesPictures())
        return untilInput ? Backend::NothingDue : LongestIdleMicros;
    const std::uint64_t now = s.backend->Microseconds();
    if (untilInput) {
        // The program waits, so what it drew is all it will draw until
        // something happens: looked at now, and then nothing is due but the
        // present that pacing holds back.
        s.hint = true;
        MaybePresent(s, now);
        if (!s.hint) return Backend::NothingDue;
        // Pacing held the look back. A program that has gone round its loop
        // since its last picture, polling the mouse and finding nothing new,
        // has drawn all it had to: when the picture is the one shown, no wake
        // is due for it. One that tests the keyboard straight after a picture
        // (the colour cycling, before it first watches the clock) is woken
        // after the refresh.
        if (s.quietPolls >= QuietPollsOfALoop && !PictureChanged(s)) {
            s.hint = false;
            return Backend::NothingDue;
        }
    }
    const std::uint64_t due = s.hint ? s.pacedFrom + RefreshMicros : s.lastLook + UnhintedLookMicros;
    if (due <= now) return 0;
    return static_cast<std::uint32_t>(due - now < LongestIdleMicros ? due - now : LongestIdleMicros);
}

}  // namespace

State* state = nullptr;

State& S() {
    if (state == nullptr) {
        std::fputs("emulated PC used before Install\n", stderr);
        std::abort();
    }
    return *state;
}

std::uint64_t Service(State& s) {
    const std::uint64_t now = s.backend->Microseconds();
    if (now - s.lastPump >= PumpMicros || now < s.lastPump) {
        s.lastPump = now;
        if (s.terminalInput) host::terminal::Poll();
        host::PollStdinScript();
        s.backend->Pump();
    }
    if (LookDue(s, now)) MaybePresent(s, now);
    return now;
}

void Wait(State& s) {
    // A program that waits has done what it was asked: the title catches up
    // with what a change left unshown (a save, whose picture is the same).
    FollowTitle(s);
    if (s.idleWork != nullptr && !s.inIdleWork) {
        s.inIdleWork = true;
        s.idleWork();
        s.inIdleWork = false;
    }
    std::uint32_t allowance = IdleAllowance(s);
    if (s.wakeBy != 0) {
        const std::uint64_t now = s.backend->Microseconds();
        const std::uint64_t left = s.wakeBy > now ? s.wakeBy - now : 0;
        if (left < allowance) allowance = static_cast<std::uint32_t>(left);
        s.wakeBy = 0;
    }
    s.backend->Idle(allowance);
    s.lastPump = 0;  // take what the wait brought at once
    s.news = false;
    s.idleMousePolls = 0;
    s.quietPolls = 0;
    Service(s);
    // What the wait took in comes before the program's next pass, which sees
    // it; it is no reason for one more pass after that. Changes of the
    // buttons are seen one a poll, and may be more than that pass polls.
    if (s.mouse.pendingButtons.empty()) s.news = false;
}

}  // namespace detail

using detail::S;
using detail::State;

void Install(std::unique_ptr<Backend> backend, host::Script script) {
    delete detail::state;
    detail::state = new State;
    detail::state->backend = std::move(backend);
    detail::state->script = std::move(script);
    detail::state->terminalInput = false;
    detail::breakFlag = 0;
    // Nothing a run before left behind: its injected file faults, its key script.
    host::files::ClearFaults();
    host::ResetStdinScript();
    detail::RebuildColours(*detail::state);
}

Backend& CurrentBackend() { return *S().backend; }

void SetNoKeysEnd(NoKeysEnd end) { S().noKeysEnd = end; }

void EnableTerminalInput() { S().terminalInput = true; }

int WatchedInputFd() {
    if (detail::state == nullptr) return -1;
    return (detail::state->terminalInput || host::StdinScriptEnabled()) ? 0 : -1;
}

// --- The window's close button --------------------------------------------------

void input::CloseRequested() {
    State& s = S();
    s.news = true;
    if (s.closeMeans == CloseMeans::Key) {
        PushKey(0x011B);  // Esc
    } else {
        s.closeRequested = true;
    }
}

void SetCloseMeans(CloseMeans means) { S().closeMeans = means; }

bool TakeCloseRequest() {
    State& s = S();
    const bool was = s.closeRequested;
    s.closeRequested = false;
    return was;
}

// --- The window's title ---------------------------------------------------------

void detail::FollowTitle(State& s) {
    if (s.titleSource == nullptr) return;
    std::string now;
    s.titleSource(now);
    if (now == s.title) return;
    s.title = std::move(now);
    s.backend->Title(s.title);
}

void SetWindowTitle(std::string_view title) { S().backend->Title(title); }

void SetTitleSource(TitleSource source) {
    State& s = S();
    s.titleSource = source;
    s.title.clear();
    detail::FollowTitle(s);
}

// --- Text console: the backend's own ------------------------------------------------

void ConsoleWrite(std::string_view text) { S().backend->ConsoleWrite(text); }
void ConsoleColour(std::uint8_t colour) { S().backend->ConsoleColour(colour & 15); }
void ConsoleClear() { S().backend->ConsoleClear(); }
// Both backends write the console through the terminal module.
int TakeConsoleFailure() { return host::terminal::TakeWriteFailure(); }

}  // namespace pc
