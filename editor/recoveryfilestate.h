// The run's recovery file in fixed memory: what recoveryfile.cpp and
// recoverywrite.cpp share, and nothing else includes.
#pragma once

#include <linux/limits.h>
#include <sys/types.h>

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdint>

#include "editor/recoveryfile.h"
#include "platform/host/fixedtext.h"
#include "tileset/tileset.h"

namespace recoveryfile::detail {

using Path = host::FixedText<PATH_MAX>;

constexpr int PlaceCount = 2;
constexpr int NoPlace = -1;

struct FixedPlace {
    bool present = false;
    bool state = false;  // the state folder: made when it is missing, used only while it is the user's own
    std::size_t keep = 0;  // how much of its path is the home, which is never made
    Path folder;
    host::FixedText<NAME_MAX + 1> prefix;
    Path shown;  // the folder as shown, with the printable prefix behind it
    Path shownFolder;
};

// Which file the run owns: its place, number and identity, so that a name
// that someone else has taken meanwhile is never written over or removed.
struct Held {
    int place = NoPlace;
    unsigned number = 0;
    dev_t device = 0;
    ino_t inode = 0;
};

// Everything the module keeps between calls. At namespace scope and in
// fixed memory, because a signal handler (the end from a signal or a
// crash) reads and writes it: nothing in it may allocate.
struct State {
    FixedPlace places[PlaceCount];
    Path setFile;  // whose mode a recovery file takes
    Path command;  // "; tiledit --recover NAME opens them\n"
    Held owned;    // the run's file
    Held stale;    // its file under the set name before a rename
    volatile std::sig_atomic_t armed = 0;
    std::atomic<int> ended{0};
    // The tiles when the blocks are gone, and the copy a signal writes from.
    std::uint8_t endCopy[tileset::SetFileBytes] = {};
    volatile std::sig_atomic_t haveEndCopy = 0;
    std::uint8_t signalCopy[tileset::SetFileBytes] = {};
};
extern State Run;

// A file's name in a place, and as shown.
void PathOf(int place, unsigned number, Path& into);
template <std::size_t N>
void ShownOf(int place, unsigned number, host::FixedText<N>& into) {
    into.Add(Run.places[place].shown);
    if (number > 0) {
        into.Add(".", 1);
        into.Number(number);
    }
}
// The held file is removed when its name still holds it; `held` is then none.
void Drop(Held& held);
// The bytes into the run's file: the place it is in first, then the set's
// folder, then the state folder.
Written Write(const std::uint8_t* set);

}  // namespace recoveryfile::detail
