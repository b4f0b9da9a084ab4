// The run time beneath the programs: the exit chain and Terminate, the
// runtime error stop, the heap, and the save a program makes when killed.
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <new>

#include "platform/host/closing.h"
#include "platform/host/files.h"
#include "platform/host/save.h"
#include "platform/pc/pcstate.h"
#include "platform/host/terminal.h"
#include "platform/pc/testhooks.h"

namespace pc {

namespace {
SignalSave signalSave = nullptr;

// The end from outside and the save before a crash happen once a run,
// however many signals and hang-ups arrive, from whichever thread.
std::atomic<int> endEntered{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may take it");

// The first caller goes on; a later one (a signal during the end, another
// thread) waits for the first to end the process.
bool FirstToEnd() { return endEntered.exchange(1) == 0; }
}  // namespace

using detail::S;
using detail::State;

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

void FailAllocation(int afterCalls) { S().failAllocationIn = afterCalls; }

void SetSignalSave(SignalSave save) { signalSave = save; }

sigset_t EndingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGHUP, SIGTERM, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF,
                       SIGSTKFLT, SIGIO, SIGPWR})
        sigaddset(&set, signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&set, signal);
    return set;
}

void HoldEndingSignals(sigset_t* previous, WithBreak withBreak) {
    sigset_t held = EndingSignals();
    if (withBreak == WithBreak::Yes) sigaddset(&held, SIGINT);
    pthread_sigmask(SIG_BLOCK, &held, previous);
}

void EndFromOutside(int signal, int exitCode) {
    HoldEndingSignals(nullptr);
    if (!FirstToEnd()) {
        for (;;) pause();
    }
    host::files::RemoveTemporaryOnSignal();
    if (signalSave != nullptr) signalSave(signal);
    host::terminal::Restore();
    _exit(exitCode);
}

void SaveBeforeCrash(int signal) {
    HoldEndingSignals(nullptr);
    // A crash in the middle of the end leaves the save to the end itself.
    if (!FirstToEnd()) return;
    host::files::RemoveTemporaryOnSignal();
    if (signalSave != nullptr) signalSave(signal);
}

}  // namespace pc
