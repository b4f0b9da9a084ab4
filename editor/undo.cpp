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

std::deque<Step> History;
std::size_t Done = 0;  // History[0, Done) can be undone, the rest redone
std::size_t Held = 0;

// The tiles as they were when the running command began.
std::array<std::uint8_t, tileset::SetFileBytes> Before{};
std::uint8_t BeforeTile = 0;

bool StrokeOpen = false;
std::uint8_t StrokeTile = 0;
tileset::Tile StrokeBefore{};

std::size_t Cost(const Step& step) { return sizeof(Step) + step.pixels.size(); }

const std::uint8_t* BeforeOf(int tile) { return Before.data() + tile * TileBytes; }

bool Same(const tileset::Tile& tile, const std::uint8_t* pixels) { return std::equal(tile.begin(), tile.end(), pixels); }

// What the history may hold now: HistoryBytes, or less once memory ran
// short, so that the rest of the program keeps room to work in.
std::size_t Limit = HistoryBytes;

void DropOldest() {
    Held -= Cost(History.front());
    History.pop_front();
    if (Done > 0) --Done;
}

void Trim() {
    while (Held > Limit && !History.empty()) DropOldest();
}

void Push(Step step) {
    while (History.size() > Done) {
        Held -= Cost(History.back());
        History.pop_back();
    }
    const std::size_t cost = Cost(step);
    History.push_back(std::move(step));
    Held += cost;
    Done = History.size();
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
            if (History.empty()) return;
            Limit = std::min(Limit, Held - Held / 4);
            Trim();
        }
    }
}

void PushTile(std::uint8_t tile, const std::uint8_t* before) { Record(tile, false, before, TileBytes); }

// The stroke ends with its tile as `after` holds it.
void CloseStrokeWith(const std::uint8_t* after) {
    if (!StrokeOpen) return;
    StrokeOpen = false;
    if (!std::equal(StrokeBefore.begin(), StrokeBefore.end(), after)) PushTile(StrokeTile, StrokeBefore.data());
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
    History.clear();
    History.shrink_to_fit();
    Done = 0;
    Held = 0;
    StrokeOpen = false;
}

void BeginStep() {
    for (int t = 0; t < TileCount; ++t) std::copy(tileset::TileSet[t]->begin(), tileset::TileSet[t]->end(), Before.begin() + t * TileBytes);
    BeforeTile = tileset::CurrentTile;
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
    CloseStrokeWith(BeforeOf(StrokeTile));
    if (changed == 1)
        PushTile(which, BeforeOf(which));
    else
        Record(BeforeTile, true, Before.data(), Before.size());
}

void OpenStroke() {
    if (StrokeOpen && StrokeTile == tileset::CurrentTile) return;
    CloseStroke();
    StrokeOpen = true;
    StrokeTile = tileset::CurrentTile;
    StrokeBefore = tileset::Current();
}

void CloseStroke() {
    if (StrokeOpen) CloseStrokeWith(tileset::TileSet[StrokeTile]->data());
}

bool Undo() {
    CloseStroke();
    if (Done == 0) return false;
    Exchange(History[--Done]);
    return true;
}

bool Redo() {
    CloseStroke();
    if (Done == History.size()) return false;
    Exchange(History[Done++]);
    return true;
}

void RecordWholeSet(const std::uint8_t* before) {
    CloseStroke();
    Push(Step{tileset::CurrentTile, true, std::vector<std::uint8_t>(before, before + tileset::SetFileBytes)});
}

std::size_t HistoryUse() { return Held; }

}  // namespace undo
