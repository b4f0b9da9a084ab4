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
const pc::DesktopHost* pcTable = nullptr;

}  // namespace

namespace pc {

namespace input {
void PushKey(std::uint16_t entry) { pcTable->pushKey(entry); }
void PushBreak() { pcTable->pushBreak(); }
void PointerMoved(int x, int y) { pcTable->pointerMoved(x, y); }
void Buttons(std::uint16_t buttons) { pcTable->buttons(buttons); }
void CloseRequested() { pcTable->closeRequested(); }
}  // namespace input

int WatchedInputFd() { return pcTable->watchedInputFd(); }

namespace keys {
std::uint16_t Entry(Key key, unsigned modifiers) { return pcTable->keyEntry(key, modifiers); }
std::uint16_t AltEntry(char c) { return pcTable->altEntry(c); }
std::uint16_t CtrlEntry(char c) { return pcTable->ctrlEntry(c); }
std::uint16_t CharEntry(char c) { return pcTable->charEntry(c); }
}  // namespace keys

void EndFromOutside(int signal, int exitCode) {
    pcTable->endFromOutside(signal, exitCode);
    std::_Exit(exitCode);  // the program's own never returns; a pointer cannot say so
}

}  // namespace pc

namespace host {

namespace terminal {
void Write(std::string_view text) { pcTable->consoleWrite(text); }
void Colour(std::uint8_t colour) { pcTable->consoleColour(colour); }
void Clear() { pcTable->consoleClear(); }
}  // namespace terminal

namespace state {
int Read(const char* name, char* into, std::size_t room, std::size_t& got) {
    return pcTable->readState(name, into, room, got);
}
int Keep(const char* name, const void* bytes, std::size_t size) { return pcTable->keepState(name, bytes, size); }
}  // namespace state

}  // namespace host

extern "C" [[gnu::visibility("default")]] pc::Backend* tiledit_desktop_backend_4(const pc::DesktopHost* given,
                                                                                  const pc::WindowSettings* asked,
                                                                                  char* why, std::size_t whyRoom) {
    pcTable = given;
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
