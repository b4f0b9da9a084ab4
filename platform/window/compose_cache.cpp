/*
 * Points XCOMPOSECACHE at a private folder for Xlib's compiled Compose tables. UseOwnCache gathers
 * the environment, the process's ids and the state of two other caches, FolderFor decides from
 * those alone, and MakeOwnFolder creates and checks the folder on disk. If either step declines,
 * the environment stays as it was.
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

namespace pc::sdl::compose {

namespace {

constexpr const char* HomeCacheFolder = "/.compose-cache";
constexpr const char* OwnFolder = "/compose";  // in the program's cache folder

// A folder that is missing or cannot be opened counts as empty.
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
    if (s.cacheVariable != nullptr || s.privileged || !xdg::Absolute(s.home) || s.homeCacheThere ||
        s.systemCacheThere)
        return {};
    return xdg::OwnFolder(s.cacheHome, s.home, "/.cache") + OwnFolder;
}

bool MakeOwnFolder(const std::string& folder) {
    // The cache folder itself, then each below it; never one above it (a
    // home that is not there is not made).
    std::size_t end = folder.size();
    // One step back for each slash in the two suffixes: were Program "/x", "/h/.cache/x/compose"
    // would leave `end` just after "/h/.cache".
    for (const char* part : {xdg::Program, OwnFolder})
        for (const char* c = part; *c != 0 && end != std::string::npos; ++c)
            if (*c == '/') end = folder.rfind('/', end - 1);
    if (end == std::string::npos || end == 0) return false;
    for (;;) {
        // EEXIST passes even for a name that is no directory; the stat below settles that.
        if (::mkdir(folder.substr(0, end).c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (end == folder.size()) break;
        // After the last slash find gives npos, which min turns into the full length, so the final
        // round makes `folder` itself.
        end = std::min(folder.find('/', end + 1), folder.size());
    }
    struct stat st{};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

void UseOwnCache() {
    Surroundings s;
    s.cacheVariable = std::getenv("XCOMPOSECACHE");
    s.home = std::getenv("HOME");
    s.cacheHome = std::getenv("XDG_CACHE_HOME");
    s.privileged = ::geteuid() == 0 || ::getuid() != ::geteuid() || ::getgid() != ::getegid();
    if (xdg::Absolute(s.home)) {
        struct stat st{};
        // With lstat a symbolic link counts even when its target is gone.
        s.homeCacheThere = ::lstat((std::string(s.home) + HomeCacheFolder).c_str(), &st) == 0;
    }
    s.systemCacheThere = HoldsAnEntry(SystemCacheFolder);
    const std::string folder = FolderFor(s);
    if (!folder.empty() && MakeOwnFolder(folder)) ::setenv("XCOMPOSECACHE", folder.c_str(), 0);
}

}  // namespace pc::sdl::compose
