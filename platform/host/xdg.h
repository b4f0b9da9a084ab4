// The program's own folder among the user's XDG folders: under $VARIABLE
// when it names an absolute path, otherwise under the home's default for it;
// empty when neither is there. A relative value is ignored, as the XDG
// rules ask. Inline, so that the window module takes it without the host.
#pragma once

#include <cstdlib>
#include <string>

namespace pc::xdg {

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

}  // namespace pc::xdg
