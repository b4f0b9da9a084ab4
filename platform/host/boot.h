// The real programs' start: the backend they run on, and where their keys
// come from.
#pragma once

#include "platform/window/settings.h"

namespace pc {

constexpr int NoDisplayExitCode = 250;

// Chooses the backend (desktop window, or headless under
// SDL_VIDEODRIVER=dummy/offscreen or when no display exists and standard
// input is a key script), puts the terminal into raw mode, reads the key script
// from a standard input that is not a terminal, and installs the signal
// handlers. Before anything else it opens /dev/null on any of the
// descriptors 0, 1 and 2 that is closed. A window module that is missing or
// does not load is named in one line on standard error, and then counts as no
// display. `window` is what the window, if one opens, is asked for.
// Returns false, after one line on standard error, when an
// interactive run has no display.
bool Boot(const char* programName, const WindowSettings& window);

}  // namespace pc
