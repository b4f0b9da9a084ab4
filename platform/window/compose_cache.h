// Xlib's input method reads the locale's Compose table (dead keys and
// compose sequences) each time a window program starts: about 6000 lines,
// most of the window's start-up time and some 800 KiB of heap. Xlib can
// keep the table compiled in a folder of the user's own and map it at the
// next start, but it never makes such a folder itself; the window module
// gives it one under the user's cache folder when the user has chosen none.
#pragma once

#include <string>

namespace window::sdl::compose {

// Where Xlib looks for the tables that the system's administrator compiled.
constexpr const char* SystemCacheFolder = "/var/cache/libx11/compose";

// What Xlib's choice of a compiled table depends on, as the process sees it.
struct Surroundings {
    const char* cacheVariable = nullptr;  // $XCOMPOSECACHE: the user's own choice, even when empty
    const char* home = nullptr;           // $HOME: Xlib keeps no user's table without it
    const char* cacheHome = nullptr;      // $XDG_CACHE_HOME
    bool privileged = false;              // root or set-id: Xlib takes only the system's tables
    bool homeCacheThere = false;          // ~/.compose-cache, the folder Xlib looks for itself
    bool systemCacheThere = false;        // the system's folder of compiled tables holds one
};

// The folder to name in XCOMPOSECACHE, or empty where Xlib is best left to
// its own ways: naming a folder makes it pass over the system's tables.
std::string FolderFor(const Surroundings& s);

// Makes `folder` and the folders above it that are missing, each for the
// user alone; true when it is then a folder Xlib takes: a directory of this
// user's that no one else may write to.
bool MakeOwnFolder(const std::string& folder);

// Before the window system starts: XCOMPOSECACHE names the program's own
// folder when FolderFor gives one and it could be made; nothing otherwise.
void UseOwnCache();

}  // namespace window::sdl::compose
