// The history of the tiles: every change of the tiles in memory is one step
// that Ctrl+Z takes back and Ctrl+Y makes again.
#pragma once

#include <cstddef>
#include <cstdint>

namespace undo {

// What the history may hold, pixels and bookkeeping together; the oldest
// steps go first. A step of one tile keeps its 400 bytes, a step of the
// whole set (a load) its 8000, so even a history of loads only reaches
// back at least 1000 steps. Where the system gives less memory than that,
// the history gives way instead: it drops its oldest steps and holds less
// from then on, and editing goes on.
constexpr std::size_t HistoryBytes = 8 * 1024 * 1024;

// An empty history: nothing to undo or redo, no stroke open.
void ClearHistory();

// Around a command that may change the tiles: whatever it changed becomes
// one step, none when it changed nothing. A step of one tile holds that
// tile; one of several tiles holds the whole set.
void BeginStep();
void EndStep();

// A paint stroke: opened before the first cell of a press is painted, on
// the current tile, and closed when the button is up again. What it painted
// is one step. A stroke also closes when another step is taken, when the
// current tile changes under it, and before an undo or redo.
void OpenStroke();
void CloseStroke();

// Take back the last step, or make again the last step taken back; the
// step's tile becomes the current one. False, and nothing changed, when
// there is no such step. A new step drops the steps that could be redone.
bool Undo();
bool Redo();

// One step of the whole set, already made: the tiles in memory are its
// result, and its undo gives back `before` (8000 bytes, laid out as the set
// file). For tiles put in memory from elsewhere, such as a recovery file.
void RecordWholeSet(const std::uint8_t* before);

// What the history holds now, in bytes (at most HistoryBytes).
std::size_t HistoryUse();

}  // namespace undo
