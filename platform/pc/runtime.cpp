// The run time beneath the programs: the exit chain and Terminate, the
// runtime error stop, the heap, and the save a program makes when killed.
#include <unistd.h>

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

void EndFromOutside(int signal, int exitCode) {
    // The first end is the one: a hang-up both ends the terminal's read and
    // sends SIGHUP, which must not run a second rescue inside this one's.
    const sigset_t ending = EndingSignals();
    sigprocmask(SIG_BLOCK, &ending, nullptr);
    files::RemoveTemporaryOnSignal();
    if (signalSave != nullptr && signal != SIGQUIT) signalSave(signal);
    terminal::Restore();
    _exit(exitCode);
}

}  // namespace pc
