// The run's recovery file: the tiles in memory, kept beside the set file
// while they hold edits that are not stored, as "<set file>.save", or ".1",
// ".2", ... when an earlier run's file has that name; in the state folder
// when the set's folder cannot take it (recoveryplaces.h). A run owns one
// such file. It is always whole (a new file renamed over the old one,
// flushed first), made only under a name that nothing holds, never through
// a link and never over a file that is not the run's own. Every write works
// in fixed memory with calls that a signal handler may make, so that the
// end from a signal or a crash writes the same file in the same way as a
// pause in the editing does.
#pragma once

#include <cstdint>
#include <string>

namespace recoveryfile {

// A new run: no file owned, nothing kept, no end yet.
void StartRun();
// Takes the names from the set's current file (tileset::SetStem) and arms
// the end. Called whenever SetName takes a new value (never from a handler:
// it allocates). A file that the run owns under the old name is removed at
// the next write.
void NoteSetName();
// The tile blocks are about to be given back: a copy of them is kept for an
// end that comes afterwards.
void Disarm();

// Writes 8000 bytes laid out as the set file as the run's recovery file,
// with the ending signals held. `besideSet` and `inState` are the errors in
// the two places (0: not tried or fine).
struct Written {
    bool done = false;
    int besideSet = 0;
    int inState = 0;
};
Written WriteNow(const std::uint8_t* set);
// The run's file is removed (the tiles equal the stored set again).
void RemoveNow();
bool Owns();
std::string OwnedShown();
// The file at `place` number `number` is the run's own from now on (the
// tiles it holds were put in memory). False when it is not a regular file
// of the user's own that no one else may write.
bool Adopt(int place, unsigned number);

// The end from a signal, a lost terminal or display, or a crash: when the
// tiles differ from the stored set, they go into the run's recovery file and
// one line on standard error names it; when they do not, the run's file is
// removed. Once a run, whoever comes first. Async-signal-safe.
void SaveOnSignal(int signal);
// The same at the program's own end (Esc, EXIT, the break, a run-time error).
void SaveAtEnd();

}  // namespace recoveryfile
