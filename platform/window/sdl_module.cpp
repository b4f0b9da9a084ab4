// The window module's side of desktop_module.h: the entry point, and the PC's
// functions that the SDL files call, passed on to the program's own. The
// module holds no copy of the PC: its state stays in the program.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host/closing.h"
#include "platform/host/state.h"
#include "platform/window/desktop.h"
#include "platform/window/desktop_module.h"
#include "platform/pc/input.h"
#include "platform/host/terminal.h"

namespace {

// The program's table, set once at the entry. Not in the module's State,
// which each backend makes anew: the lost display's handler ends the run
// through it at any moment.
const pc::DesktopHost* host = nullptr;

}  // namespace

namespace pc {

namespace input {
void PushKey(std::uint16_t entry) { host->pushKey(entry); }
void PushBreak() { host->pushBreak(); }
void PointerMoved(int x, int y) { host->pointerMoved(x, y); }
void Buttons(std::uint16_t buttons) { host->buttons(buttons); }
void CloseRequested() { host->closeRequested(); }
}  // namespace input

int WatchedInputFd() { return host->watchedInputFd(); }

namespace terminal {
void Write(std::string_view text) { host->consoleWrite(text); }
void Colour(std::uint8_t colour) { host->consoleColour(colour); }
void Clear() { host->consoleClear(); }
}  // namespace terminal

namespace keys {
std::uint16_t Entry(Key key, unsigned modifiers) { return host->keyEntry(key, modifiers); }
std::uint16_t AltEntry(char c) { return host->altEntry(c); }
std::uint16_t CtrlEntry(char c) { return host->ctrlEntry(c); }
std::uint16_t CharEntry(char c) { return host->charEntry(c); }
}  // namespace keys

namespace state {
int Read(const char* name, char* into, std::size_t room, std::size_t& got) {
    return host->readState(name, into, room, got);
}
int Keep(const char* name, const void* bytes, std::size_t size) { return host->keepState(name, bytes, size); }
}  // namespace state

void EndFromOutside(int signal, int exitCode) {
    host->endFromOutside(signal, exitCode);
    std::_Exit(exitCode);  // the program's own never returns; a pointer cannot say so
}

}  // namespace pc

extern "C" [[gnu::visibility("default")]] pc::Backend* tiledit_desktop_backend_4(const pc::DesktopHost* given,
                                                                                  const pc::WindowSettings* asked,
                                                                                  char* why, std::size_t whyRoom) {
    host = given;
    // The fields the program knows; those it does not keep their defaults.
    pc::WindowSettings settings;
    std::memcpy(&settings, asked, std::min<std::size_t>(asked->size, sizeof settings));
    settings.size = sizeof settings;
    std::string reason;
    pc::Backend* backend = pc::MakeDesktopBackend(settings, &reason).release();
    if (whyRoom > 0) {
        const std::size_t n = std::min(reason.size(), whyRoom - 1);
        std::memcpy(why, reason.data(), n);
        why[n] = '\0';
    }
    return backend;
}
