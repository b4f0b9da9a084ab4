// The real programs' start: their two options, the backend they run on, and
// where their keys come from.
#pragma once

namespace pc {

// The two options of both programs, answered before Boot so that they need
// no display: when the first argument is --help or --version, the text is
// printed and the exit code returned (0; 1 after one line on standard error
// when the text could not be written). Every other first argument is a name:
// NotAnOption.
constexpr int NotAnOption = -1;
int AnswerOption(int argc, char** argv, const char* program, const char* usage, const char* version);
constexpr int NoDisplayExitCode = 250;

// Chooses the backend (desktop window, or headless under
// SDL_VIDEODRIVER=dummy/offscreen or when no display exists and standard
// input is a key script), puts the terminal into raw mode, reads the key script
// from a standard input that is not a terminal, and installs the signal
// handlers. Before anything else it opens /dev/null on any of the
// descriptors 0, 1 and 2 that is closed. A window module that is missing or
// does not load is named in one line on standard error, and then counts as no
// display. Returns false, after one line on standard error, when an
// interactive run has no display.
bool Boot(const char* programName);

}  // namespace pc
