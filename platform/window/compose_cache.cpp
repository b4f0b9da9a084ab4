/*
 * Gathers the environment, user ids and existing cache folders into one Surroundings, decides from
 * that alone whether a folder should be named, and sets XCOMPOSECACHE only once the folder has
 * been made.
 */
#include "platform/window/compose_cache.h"

#include "platform/host/xdg.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace window::sdl::compose {

namespace {

constexpr const char* HomeCacheFolder = "/.compose-cache";
constexpr const char* OwnFolder = "/compose";  // in the program's cache folder

// A folder that cannot be opened counts as empty; any name but the two dot entries counts as an
// entry.
bool HoldsAnEntry(const char* folder) {
    DIR* dir = opendir(folder);
    if (dir == nullptr) return false;
    bool found = false;
    while (const dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}

}  // namespace

std::string FolderFor(const Surroundings& s) {
    if (s.cacheVariable != nullptr || s.privileged || !host::xdg::Absolute(s.home) || s.homeCacheThere ||
        s.systemCacheThere)
        return {};
    return host::xdg::OwnFolder(s.cacheHome, s.home, "/.cache") + OwnFolder;
}

bool MakeOwnFolder(const std::string& folder) {
    // The cache folder itself and each below it; never one above it (a
    // home that is not there is not made).
    std::size_t keep = folder.size();
    // Each slash in these parts cuts one component off the end, the last "/" cutting the cache
    // folder itself. With one slash in Program, /home/u/.cache/x/compose leaves keep at 7, the
    // length of /home/u.
    for (const char* part : {host::xdg::Program, OwnFolder, "/"})
        for (const char* c = part; *c != 0 && keep != std::string::npos && keep > 0; ++c)
            if (*c == '/') keep = folder.rfind('/', keep - 1);
    // A cache folder directly under the root leaves keep at 0 and is refused.
    if (keep == std::string::npos || keep == 0) return false;
    return host::xdg::MakeOwnFolder(folder.c_str(), keep) == 0;
}

void UseOwnCache() {
    Surroundings s;
    s.cacheVariable = std::getenv("XCOMPOSECACHE");
    s.home = std::getenv("HOME");
    s.cacheHome = std::getenv("XDG_CACHE_HOME");
    s.privileged = ::geteuid() == 0 || ::getuid() != ::geteuid() || ::getgid() != ::getegid();
    if (host::xdg::Absolute(s.home)) {
        struct stat st{};
        // lstat does not follow links, so even a dangling link counts as there.
        s.homeCacheThere = ::lstat((std::string(s.home) + HomeCacheFolder).c_str(), &st) == 0;
    }
    s.systemCacheThere = HoldsAnEntry(SystemCacheFolder);
    const std::string folder = FolderFor(s);
    if (!folder.empty() && MakeOwnFolder(folder)) ::setenv("XCOMPOSECACHE", folder.c_str(), 0);
}

}  // namespace window::sdl::compose
