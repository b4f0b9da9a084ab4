// How a program hears that it is asked to end from outside: the window's
// close button, and the signals that end the process.
#pragma once

#include <pthread.h>
#include <signal.h>

namespace pc {

// What closing the window means for this program: a key press (Esc) at the
// next keyboard read, or a request the program takes with TakeCloseRequest.
enum class CloseMeans { Key, Request };
void SetCloseMeans(CloseMeans means);
bool TakeCloseRequest();

// What a program saves when the terminal is closed, the display goes away
// or it is killed (SIGHUP, SIGTERM and the other EndingSignals): called from
// a signal handler, so only async-signal-safe work. After it the terminal is
// restored and the process exits (128 + signal for a signal).
using SignalSave = void (*)(int signal);
void SetSignalSave(SignalSave save);

// Every signal whose default would end the process and that ends it here
// through EndFromOutside: SIGHUP, SIGTERM, SIGQUIT, SIGUSR1, SIGUSR2,
// SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSTKFLT, SIGIO, SIGPWR and the
// real-time signals. SIGINT is the break; SIGPIPE and SIGXFSZ are ignored, so
// that a write fails with an error instead; the crash signals re-raise.
sigset_t EndingSignals();

// Holds back the ending signals (with the break too, for a tool that ends
// on it) for a few steps that a signal must not cut in two: its handler
// would find them half done. The previous mask goes to `previous` when it
// is given. Async-signal-safe.
enum class WithBreak : bool { No, Yes };
void HoldEndingSignals(sigset_t* previous, WithBreak withBreak = WithBreak::No);

// The hold for the life of a scope; the mask of before comes back at its end.
struct EndingSignalsHeld {
    sigset_t previous;
    explicit EndingSignalsHeld(WithBreak withBreak = WithBreak::No) { HoldEndingSignals(&previous, withBreak); }
    ~EndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous, nullptr); }
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;
};

// The end of a run that the outside world asked for (a signal, a terminal
// that hung up, a display that went away): the ending signals are held from
// its first step, so that it runs once however many come; a save under way
// leaves no new file, the signal save runs, the terminal gets its settings
// back and the process exits with `exitCode` at once. Async-signal-safe.
[[noreturn]] void EndFromOutside(int signal, int exitCode);

// For the handler of a crash signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT, SIGTRAP, SIGSYS), before the terminal is restored and the signal
// does what it would have: the ending signals are held and the signal save
// runs, unless an end is already under way. Async-signal-safe.
void SaveBeforeCrash(int signal);

// The exit code of a run whose X server went away or closed its connection.
constexpr int DisplayLostExitCode = 251;

}  // namespace pc
