// A display that goes away (the X server ends, or the window manager's kill
// closes our connection) is a hang-up: Xlib's own handler would print a line
// and exit(1), which loses the edits and reads like pcx2btm's "not found".
#include <dlfcn.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "platform/host/closing.h"
#include "platform/window/sdl_parts.h"

namespace window::sdl {

namespace {

// Xlib's types, as far as the handler needs them: the program links no X
// library of its own, SDL brings it.
using IoErrorHandler = int (*)(void* display);
using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler handler);

// The line, made ready while the display is there: Xlib's handler writes it
// when the connection is gone, wherever the program is, so it is fixed
// memory of its own and not part of the module's State.
char lostLine[96] = {};
std::size_t lostLength = 0;

// Xlib calls this when the connection is gone, and ends the process if it
// returns; it never does.
int OnDisplayLost(void*) {
    if (lostLength > 0) {
        [[maybe_unused]] const ssize_t put = write(STDERR_FILENO, lostLine, lostLength);
    }
    pc::EndFromOutside(SIGHUP, pc::DisplayLostExitCode);
}

// Found where SDL's libX11 is: among the program's libraries, or beside a
// backend loaded on its own, whose libraries are not global.
void* FindSetIoErrorHandler() {
    if (void* symbol = dlsym(RTLD_DEFAULT, "XSetIOErrorHandler")) return symbol;
    void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (library == nullptr) return nullptr;
    void* symbol = dlsym(library, "XSetIOErrorHandler");
    dlclose(library);  // the library stays: SDL holds it
    return symbol;
}

}  // namespace

void WatchForLostDisplay(const char* programName) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0) return;
    void* symbol = FindSetIoErrorHandler();
    if (symbol == nullptr) return;
    static constexpr char Lost[] = ": the connection to the X display was lost\n";
    const std::size_t name = std::strlen(programName);
    if (name + sizeof Lost <= sizeof lostLine) {
        std::memcpy(lostLine, programName, name);
        std::memcpy(lostLine + name, Lost, sizeof Lost);
        lostLength = name + sizeof Lost - 1;
    }
    reinterpret_cast<SetIoErrorHandler>(symbol)(OnDisplayLost);
}

}  // namespace window::sdl
