// The desktop backend: an SDL2 window for mode 0x13, SDL audio for the
// speaker; the text console is the terminal.
#pragma once

#include <memory>
#include <string>

#include "platform/backend.h"

namespace pc {

// Null when SDL cannot open its video (no display); the reason goes to `why`.
std::unique_ptr<Backend> MakeDesktopBackend(const char* title, std::string* why);

}  // namespace pc
