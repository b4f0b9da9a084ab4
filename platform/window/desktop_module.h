// What passes between the programs and their window module (tiledit-sdl.so):
// one C entry point, and the table of the PC's functions that the backend
// calls back. The module is built with the programs and installed with them;
// a change here changes the entry's name, so that a module of another build
// is refused when it is loaded instead of misbehaving. The window settings
// are the exception: they carry their own size (settings.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/pc/backend.h"
#include "platform/pc/keys.h"
#include "platform/window/settings.h"

namespace pc {

struct DesktopHost {
    // pc::input, and the descriptor the PC reads input from (input.h)
    void (*pushKey)(std::uint16_t entry);
    void (*pushBreak)();
    void (*pointerMoved)(int x, int y);
    void (*buttons)(std::uint16_t buttons);
    void (*closeRequested)();
    int (*watchedInputFd)();
    // the text console: host::terminal
    void (*consoleWrite)(std::string_view text);
    void (*consoleColour)(std::uint8_t colour);
    void (*consoleClear)();
    // the BIOS entries of keys: pc::keys
    std::uint16_t (*keyEntry)(keys::Key key, unsigned modifiers);
    std::uint16_t (*altEntry)(char c);
    std::uint16_t (*ctrlEntry)(char c);
    std::uint16_t (*charEntry)(char c);
    // the end of a run from outside (closing.h): a lost display
    void (*endFromOutside)(int signal, int exitCode);  // does not return
    // the program's files in the state folder: host::state
    int (*readState)(const char* name, char* into, std::size_t room, std::size_t& got);
    int (*keepState)(const char* name, const void* bytes, std::size_t size);
};

constexpr const char* DesktopModuleFile = "tiledit-sdl.so";
// The entry: MakeDesktopBackend with the host's functions in place. Returns
// a backend the caller owns, or null with the reason in `why` (a C string
// of at most whyRoom bytes: the two sides may link their own C++ runtimes).
constexpr const char* DesktopModuleEntry = "tiledit_desktop_backend_4";
constexpr std::size_t DesktopModuleWhyRoom = 512;
using DesktopModuleEntryFunction = Backend* (*)(const DesktopHost* host, const WindowSettings* settings, char* why,
                                                std::size_t whyRoom);

}  // namespace pc
