// The desktop backend: an SDL2 window for mode 0x13, SDL audio for the
// speaker; the text console is the terminal.
#pragma once

#include <memory>
#include <string>

#include "platform/pc/backend.h"
#include "platform/window/settings.h"

namespace pc {

// Null when SDL cannot open its video (no display); the reason goes to `why`.
// Defined in the SDL files, which only the window module and the tests and
// benchmarks that link the backend in contain.
std::unique_ptr<Backend> MakeDesktopBackend(const WindowSettings& settings, std::string* why);

// Why no window opened: SDL found no display, or the backend itself could
// not be had (the window module is missing or does not load).
struct NoWindow {
    std::string why;
    bool noBackend = false;
};

// What Boot calls: in the programs it loads the window module
// (desktop_load.cpp), elsewhere it is MakeDesktopBackend (desktop_linked.cpp).
std::unique_ptr<Backend> OpenDesktopBackend(const WindowSettings& settings, NoWindow* failure);

}  // namespace pc
