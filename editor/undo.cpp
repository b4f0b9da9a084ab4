#include "editor/undo.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <new>
#include <utility>
#include <vector>

#include "tileset/tileset.h"

namespace undo {

namespace {

using tileset::TileBytes;
using tileset::TileCount;

// A step keeps one copy of its pixels, the state the tiles are not in:
// before the change while it can be undone, after it while it can be
// redone. Undo and redo exchange it with the tiles in memory.
struct Step {
    std::uint8_t tile;  // made current by undo and redo
    bool wholeSet;
    std::vector<std::uint8_t> pixels;  // 400 bytes, or 8000 for the whole set
};

static_assert(1000 * (sizeof(Step) + tileset::SetFileBytes) <= HistoryBytes,
              "the history reaches back 1000 steps of the whole set");

// The module's state: the steps, the tiles of before the running command,
// the open stroke, and what the history may hold now (HistoryBytes, or less
// once memory ran short, so that the rest of the program keeps room to work
// in).
struct State {
    std::deque<Step> steps;
    std::size_t done = 0;  // steps[0, done) can be undone, the rest redone
    std::size_t held = 0;
    std::size_t limit = HistoryBytes;

    // The tiles as they were when the running command began.
    std::array<std::uint8_t, tileset::SetFileBytes> before{};
    std::uint8_t beforeTile = 0;

    bool strokeOpen = false;
    std::uint8_t strokeTile = 0;
    tileset::Tile strokeBefore{};
};
State History;

std::size_t Cost(const Step& step) { return sizeof(Step) + step.pixels.size(); }

const std::uint8_t* BeforeOf(int tile) { return History.before.data() + tile * TileBytes; }

bool Same(const tileset::Tile& tile, const std::uint8_t* pixels) { return std::equal(tile.begin(), tile.end(), pixels); }

void DropOldest() {
    History.held -= Cost(History.steps.front());
    History.steps.pop_front();
    if (History.done > 0) --History.done;
}

void Trim() {
    while (History.held > History.limit && !History.steps.empty()) DropOldest();
}

void Push(Step step) {
    while (History.steps.size() > History.done) {
        History.held -= Cost(History.steps.back());
        History.steps.pop_back();
    }
    const std::size_t cost = Cost(step);
    History.steps.push_back(std::move(step));
    History.held += cost;
    History.done = History.steps.size();
    Trim();
}

// A new step, when memory allows: when the system has none left, the
// history gives way (its oldest steps, and a quarter of what it held, so
// that saving and editing keep room) and the step is tried again; with no
// history left to give, the change is simply not kept. Editing goes on
// either way.
void Record(std::uint8_t tile, bool wholeSet, const std::uint8_t* pixels, std::size_t bytes) {
    for (;;) {
        try {
            Push(Step{tile, wholeSet, std::vector<std::uint8_t>(pixels, pixels + bytes)});
            return;
        } catch (const std::bad_alloc&) {
            if (History.steps.empty()) return;
            History.limit = std::min(History.limit, History.held - History.held / 4);
            Trim();
        }
    }
}

void PushTile(std::uint8_t tile, const std::uint8_t* before) { Record(tile, false, before, TileBytes); }

// The stroke ends with its tile as `after` holds it.
void CloseStrokeWith(const std::uint8_t* after) {
    if (!History.strokeOpen) return;
    History.strokeOpen = false;
    if (!std::equal(History.strokeBefore.begin(), History.strokeBefore.end(), after))
        PushTile(History.strokeTile, History.strokeBefore.data());
}

void Exchange(Step& step) {
    tileset::BeginChange();
    if (step.wholeSet) {
        for (int t = 0; t < TileCount; ++t)
            std::swap_ranges(tileset::TileSet[t]->begin(), tileset::TileSet[t]->end(), step.pixels.begin() + t * TileBytes);
    } else {
        tileset::Tile& tile = *tileset::TileSet[step.tile];
        std::swap_ranges(tile.begin(), tile.end(), step.pixels.begin());
    }
    tileset::CurrentTile = step.tile;
    tileset::EndChange();
}

}  // namespace

void ClearHistory() {
    History.steps.clear();
    History.steps.shrink_to_fit();
    History.done = 0;
    History.held = 0;
    History.strokeOpen = false;
}

void BeginStep() {
    for (int t = 0; t < TileCount; ++t)
        std::copy(tileset::TileSet[t]->begin(), tileset::TileSet[t]->end(), History.before.begin() + t * TileBytes);
    History.beforeTile = tileset::CurrentTile;
    tileset::BeginChange();
}

void EndStep() {
    tileset::EndChange();
    int changed = 0;
    std::uint8_t which = 0;
    for (int t = 0; t < TileCount; ++t) {
        if (!Same(*tileset::TileSet[t], BeforeOf(t))) {
            ++changed;
            which = static_cast<std::uint8_t>(t);
        }
    }
    if (changed == 0) return;
    // What was painted before the command is a step of its own, and older.
    CloseStrokeWith(BeforeOf(History.strokeTile));
    if (changed == 1)
        PushTile(which, BeforeOf(which));
    else
        Record(History.beforeTile, true, History.before.data(), History.before.size());
}

void OpenStroke() {
    if (History.strokeOpen && History.strokeTile == tileset::CurrentTile) return;
    CloseStroke();
    History.strokeOpen = true;
    History.strokeTile = tileset::CurrentTile;
    History.strokeBefore = tileset::Current();
}

void CloseStroke() {
    if (History.strokeOpen) CloseStrokeWith(tileset::TileSet[History.strokeTile]->data());
}

bool Undo() {
    CloseStroke();
    if (History.done == 0) return false;
    Exchange(History.steps[--History.done]);
    return true;
}

bool Redo() {
    CloseStroke();
    if (History.done == History.steps.size()) return false;
    Exchange(History.steps[History.done++]);
    return true;
}

void RecordWholeSet(const std::uint8_t* before) {
    CloseStroke();
    Push(Step{tileset::CurrentTile, true, std::vector<std::uint8_t>(before, before + tileset::SetFileBytes)});
}

std::size_t HistoryUse() { return History.held; }

}  // namespace undo
