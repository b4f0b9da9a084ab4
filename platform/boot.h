// The real programs' start: their two options, the backend they run on, and
// where their keys come from.
#pragma once

namespace pc {

// The two options of both programs, answered before Boot so that they need
// no display: true (after printing) when the first argument is --help or
// --version. Every other first argument is a name.
bool AnswerOption(int argc, char** argv, const char* usage, const char* version);
constexpr int NoDisplayExitCode = 250;

// Chooses the backend (desktop window, or headless under
// SDL_VIDEODRIVER=dummy/offscreen or when no display exists and standard
// input is a key script), puts the terminal into raw mode, reads the key script
// from a standard input that is not a terminal, and installs the signal
// handlers. A window module that is missing or does not load is named in one
// line on standard error, and then counts as no display. Returns false, after
// one line on standard error, when an interactive run has no display.
bool Boot(const char* programName);

}  // namespace pc
