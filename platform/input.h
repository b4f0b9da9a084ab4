// How backends and the terminal feed the emulated PC. Only code in platform/
// and tests call these; the programs see the results through pc.h.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/backend.h"
#include "platform/script.h"

namespace pc::input {

constexpr int KeyBufferSize = 15;  // the BIOS buffer holds 15 keys, the rest are dropped

void PushKey(std::uint16_t entry);  // (scan code << 8) | character
void PushBreak();  // Ctrl+Break, Ctrl+C at the terminal, SIGINT; async-signal-safe
void PointerMoved(int x, int y);    // mouse coordinates before the range clamp
// A change of the held buttons. Changes are taken one per poll of mouse
// function 3, so a press is always seen before its release.
void Buttons(std::uint16_t buttons);
// The window's close button. The program chooses what it means.
void CloseRequested();

}  // namespace pc::input

namespace pc {

// What closing the window means for this program: a key press (Esc) at the
// next keyboard read, or a request the program takes with TakeCloseRequest.
enum class CloseMeans { Key, Request };
void SetCloseMeans(CloseMeans means);
bool TakeCloseRequest();

// Puts a backend beneath the PC with a script of input and resets every
// device to power-on state (text mode, empty buffers, mouse hidden at (0, 0),
// speaker off, no termination handler). Tests call it once per case; Boot
// calls it for the real programs.
void Install(std::unique_ptr<Backend> backend, Script script = {});
// More script input (the key script on standard input arrives piece by piece).
void AppendScript(const Script& more, bool ended);
Backend& CurrentBackend();

// The real programs' start: chooses the backend (desktop window, or headless
// under SDL_VIDEODRIVER=dummy/offscreen or when no display exists and standard
// input is a key script), puts the terminal into raw mode, reads the key script
// from a standard input that is not a terminal, and installs the signal
// handlers. Returns false, after one line on standard error, when an
// interactive run has no display.
bool Boot(const char* programName);

// The two options of both programs, answered before Boot so that they need
// no display: true (after printing) when the first argument is --help or
// --version. Every other first argument is a name.
bool AnswerOption(int argc, char** argv, const char* usage, const char* version);
constexpr int NoDisplayExitCode = 250;

// Boot's switches: keys from the terminal in raw mode, or a key script on a
// standard input that is not a terminal (read as it arrives, without waiting).
void EnableTerminalInput();
void EnableStdinScript();

// The descriptor of the terminal or key script that the PC reads (-1 when
// none), for a backend to wake on while it idles.
int WatchedInputFd();

// Benchmarks: the presents so far, and the backend's clock at the last one.
long PresentCount();
std::uint64_t LastPresentMicros();

// Tests: the n-th next heap allocation (0 = the next) fails.
void FailAllocation(int afterCalls);

}  // namespace pc

namespace pc {

// What a program saves when the terminal is closed or it is killed (SIGHUP,
// SIGTERM): called from the signal handler, so only async-signal-safe work.
// After it the terminal is restored and the process exits with 128 + signal.
using SignalSave = void (*)(int signal);
void SetSignalSave(SignalSave save);
SignalSave CurrentSignalSave();

}  // namespace pc
