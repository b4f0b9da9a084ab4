// The size a person gave the window, kept for the next start in the state
// folder's file "window": one line "WIDTH HEIGHT". No SDL here: the window
// asks for it when it opens and hands it over when it closes.
#pragma once

#include <cstddef>

namespace window::windowsize {

constexpr int MinimumW = 320, MinimumH = 240, LargestSide = 16384;
constexpr const char* File = "window";

// A window of that size can be kept (and opened at again).
constexpr bool Fits(int w, int h) { return w >= MinimumW && h >= MinimumH && w <= LargestSide && h <= LargestSide; }

// The size in the file's text; false unless it is one line of two sizes
// that a window can have.
bool Parse(const char* text, std::size_t length, int& w, int& h);

// The size kept from the last run; false when there is none, or it is not
// one that Parse takes.
bool Kept(int& w, int& h);

// Kept for the next run; a size that does not fit is not.
void Keep(int w, int h);

}  // namespace window::windowsize
