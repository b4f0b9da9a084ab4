#include "platform/window/windowsize.h"

#include <cstdio>
#include <cstring>

#include "platform/host/state.h"

namespace window::windowsize {

namespace {

constexpr std::size_t Room = 63;  // far more than two sizes of five digits

}  // namespace

bool Parse(const char* text, std::size_t length, int& w, int& h) {
    char line[Room + 1] = {};
    if (length > Room) return false;
    std::memcpy(line, text, length);
    if (std::strlen(line) != length) return false;  // a zero byte is no part of a size
    char end = 0;
    return std::sscanf(line, "%d %d%c", &w, &h, &end) == 3 && end == '\n' && Fits(w, h);
}

bool Kept(int& w, int& h) {
    char text[Room] = {};
    std::size_t got = 0;
    return host::state::Read(File, text, sizeof text, got) == 0 && Parse(text, got, w, h);
}

// Written beside and renamed over, so that a run ended halfway leaves the
// old size or the new one; it is no work of anyone's, so it is not flushed.
void Keep(int w, int h) {
    if (!Fits(w, h)) return;
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%d %d\n", w, h);
    if (n > 0 && static_cast<std::size_t>(n) < sizeof text) host::state::Keep(File, text, static_cast<std::size_t>(n));
}

}  // namespace window::windowsize
