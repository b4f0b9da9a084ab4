// The program's own folder among the user's XDG folders: under $VARIABLE
// when it names an absolute path, otherwise under the home's default for it;
// empty when neither is there. A relative value is ignored, as the XDG
// rules ask. Inline, so that the window module takes it without the host.
#pragma once

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace host::xdg {

constexpr const char* Program = "/tiledit";

inline bool Absolute(const char* path) { return path != nullptr && path[0] == '/'; }

// From the two values as given: `value` of the variable, `home` of $HOME.
inline std::string OwnFolder(const char* value, const char* home, const char* underHome) {
    if (Absolute(value)) return std::string(value) + Program;
    if (Absolute(home)) return std::string(home) + underHome + Program;
    return {};
}

// ~/.local/state/tiledit, or under $XDG_STATE_HOME.
inline std::string StateFolder() {
    return OwnFolder(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"), "/.local/state");
}

// How much of `folder` is the home itself when the folder is inside it:
// the part that is never made (a home that is missing is not the program's
// to make). 0 when it is not inside the home.
inline std::size_t HomePart(const char* folder, const char* home) {
    if (!Absolute(home)) return 0;
    std::size_t n = std::strlen(home);
    while (n > 1 && home[n - 1] == '/') --n;
    return std::strncmp(folder, home, n) == 0 && folder[n] == '/' ? n : 0;
}

// A folder the program keeps its own files in: the user's, and no one
// else may write to it.
inline bool OwnAndPrivate(const struct stat& folder) {
    return S_ISDIR(folder.st_mode) && folder.st_uid == ::geteuid() && (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Makes `folder` and every missing folder above it past its first `keep`
// bytes, each for the user alone (0700), as the XDG rules ask for the
// folders they name. 0 when `folder` is then a folder of the user's own
// that no one else may write to; otherwise the reason: the error of a
// folder that could not be made, ENOTDIR for something else in the way (a
// symbolic link at `folder` too, which another user may have put there),
// EPERM for a folder of another user's or one that others may write to.
// Async-signal-safe: no allocation.
inline int MakeOwnFolder(const char* folder, std::size_t keep = 0) {
    const std::size_t length = std::strlen(folder);
    if (length == 0 || length >= PATH_MAX) return ENAMETOOLONG;
    char part[PATH_MAX];
    std::memcpy(part, folder, length + 1);
    for (std::size_t end = keep + 1; end <= length; ++end) {
        if (end < length && folder[end] != '/') continue;
        if (folder[end - 1] == '/') continue;  // "//" or a trailing slash: no new level
        part[end] = 0;
        if (::mkdir(part, 0700) != 0 && errno != EEXIST) return errno;
        part[end] = folder[end];
    }
    struct stat st{};
    if (::lstat(folder, &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    return OwnAndPrivate(st) ? 0 : EPERM;
}

// The state folder made for the user alone, below the home when it is
// there; 0 or the reason, as MakeOwnFolder gives it.
inline int MakeStateFolder(const std::string& folder) {
    return MakeOwnFolder(folder.c_str(), HomePart(folder.c_str(), std::getenv("HOME")));
}

}  // namespace host::xdg
