// Boot's window in the programs: the desktop backend is a module of its own,
// loaded only when a window is to be opened, so that a run without one maps
// none of SDL and the libraries beneath it.
#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "platform/host/closing.h"
#include "platform/window/desktop.h"
#include "platform/window/desktop_module.h"
#include "platform/host/host.h"
#include "platform/host/state.h"
#include "platform/pc/input.h"
#include "platform/host/terminal.h"

namespace pc {

namespace {

constexpr DesktopHost Host = {
    input::PushKey,    input::PushBreak, input::PointerMoved, input::Buttons,  input::CloseRequested,
    WatchedInputFd,    host::terminal::Write,  host::terminal::Colour,    host::terminal::Clear, keys::Entry,
    keys::AltEntry,    keys::CtrlEntry,  keys::CharEntry,     EndFromOutside,  host::state::Read,
    host::state::Keep,
};

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != 0;
}

// The module is looked for where the programs are installed with it
// (MODULE_FROM_PROGRAMS, ../lib/<multiarch>/tiledit), then beside the program, as in
// the build folder. Found relative to the program itself, never on a search
// path, so that no other library of that name is taken.
DesktopModuleEntryFunction LoadEntry(std::string* why) {
    static DesktopModuleEntryFunction entry = nullptr;
    if (entry != nullptr) return entry;
    const std::string folder = host::ProgramFolder();
    if (folder.empty()) {
        *why = "the program's own folder is not known (/proc/self/exe)";
        return nullptr;
    }
    const std::string installed =
        host::JoinedPath(folder, std::string(MODULE_FROM_PROGRAMS) + "/" + DesktopModuleFile);
    const std::string beside = host::JoinedPath(folder, DesktopModuleFile);
    std::string path = installed;
    if (!host::Exists(installed)) {
        if (!host::Exists(beside)) {
            *why = std::string(DesktopModuleFile) + " is neither in " + host::FolderOf(installed) + " nor in " + folder;
            return nullptr;
        }
        path = beside;
    }
    // Never closed: the backend's code and its handlers at exit live in it.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        *why = dlerror();
        return nullptr;
    }
    entry = reinterpret_cast<DesktopModuleEntryFunction>(dlsym(module, DesktopModuleEntry));
    if (entry == nullptr) *why = path + " is not this build's window module: " + dlerror();
    return entry;
}

}  // namespace

std::unique_ptr<Backend> OpenDesktopBackend(const WindowSettings& settings, NoWindow* failure) {
    // Without a display named, SDL would find none: not worth loading it.
    if (!Set("SDL_VIDEODRIVER") && !Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) {
        failure->why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return nullptr;
    }
    const DesktopModuleEntryFunction entry = LoadEntry(&failure->why);
    if (entry == nullptr) {
        failure->noBackend = true;
        return nullptr;
    }
    char why[DesktopModuleWhyRoom] = {};
    std::unique_ptr<Backend> backend(entry(&Host, &settings, why, sizeof why));
    if (backend == nullptr) failure->why = why;
    return backend;
}

}  // namespace pc
