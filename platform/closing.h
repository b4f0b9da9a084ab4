// How a program hears that it is asked to end from outside: the window's
// close button, and the signals that end the process.
#pragma once

namespace pc {

// What closing the window means for this program: a key press (Esc) at the
// next keyboard read, or a request the program takes with TakeCloseRequest.
enum class CloseMeans { Key, Request };
void SetCloseMeans(CloseMeans means);
bool TakeCloseRequest();

// What a program saves when the terminal is closed or it is killed (SIGHUP,
// SIGTERM): called from the signal handler, so only async-signal-safe work.
// After it the terminal is restored and the process exits with 128 + signal.
using SignalSave = void (*)(int signal);
void SetSignalSave(SignalSave save);
SignalSave CurrentSignalSave();

}  // namespace pc
