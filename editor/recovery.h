// The recovery file while the editor runs and at its start: written when
// the editing pauses (about 2 s after the last change) and at least every
// 30 s while changes go on, removed once the tiles equal the stored set;
// at start-up a line about a recovery file that an earlier run left, and
// `tiledit --recover NAME`, which puts its tiles in memory as unsaved
// changes. The file itself and the end are recoveryfile's, the look at a
// set's files recoveryscan's.
#pragma once

#include <string>

namespace recovery {

// Before the run, for --recover: whether the set whose file is `stem`
// followed by ".set" has a recovery file whose tiles differ from the set
// file. When not, one line on standard error says so (after a line for each
// file that was ignored).
bool CanRecover(const std::string& stem);
// The run that starts is to open the newest recovery file of its set.
void RecoverAtStart();
// Whether the editing's pauses are kept in real time (a person at a window
// or a terminal). Off, as for a key script on virtual time, the file is
// written only at the end.
void WritePauses(bool on);

// StartUp, once the set is loaded: the newest recovery file's tiles into
// memory (--recover), or a line when such a file is there; a file that is
// not a whole set is named and ignored.
void AfterLoad(bool found);
// EditLoop, once its history is empty: tiles put in memory from a recovery
// file become one step that undo takes back to the stored set.
void EditingStarts();
// Once each pass of the edit loop, in a run with a person in real time: the
// pause timer. Cheap when nothing is due.
void Pass();
// The PC's idle work, before each of its waits for a key (a question left
// open is a pause too): the pause timer's look at once, and a wake asked for
// the pause's write.
void BeforeWait();

}  // namespace recovery
