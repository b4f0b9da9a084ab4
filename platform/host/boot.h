// The real programs' start: the backend they run on, and where their keys
// come from.
#pragma once

#include "platform/window/settings.h"

namespace host {

constexpr int NoDisplayExitCode = 250;
// No window, no terminal and no key script: nothing could ever type a key.
constexpr int NoKeysExitCode = 252;

// Chooses the backend (desktop window, or headless under
// SDL_VIDEODRIVER=dummy/offscreen or when no display exists and standard
// input is a key script), puts the terminal into raw mode, reads the key script
// from a standard input that is a pipe, a file or a socket (a terminal,
// /dev/null and a closed one are not scripts: keys then come from the window),
// and installs the signal handlers. Before anything else it opens /dev/null on any of the
// descriptors 0, 1 and 2 that is closed. A window module that is missing or
// does not load is named in one line on standard error, and then counts as no
// display. `window` is what the window, if one opens, is asked for.
// Returns false, after one line on standard error, when a run at a terminal
// has no display, or a run without terminal and script no window; the exit
// code for it is BootFailureExitCode().
//
// A program that has work to do before its first key (pcx2btm: a picture
// that is not there needs no key to say so) asks for KeysNeeded::WhenRead:
// without window, terminal and script it then runs without a window, its
// console on standard output, and the line and NoKeysExitCode come only
// when it first needs a key.
enum class KeysNeeded { AtStart, WhenRead };
bool Boot(const char* programName, const pc::WindowSettings& window, KeysNeeded keys = KeysNeeded::AtStart);
int BootFailureExitCode();

// Whether the run that Boot started has a person in real time before it (a
// window, or keys typed at a terminal), rather than a key script on a
// backend that shows nothing and keeps virtual time. False before Boot.
bool RealTime();

}  // namespace host
