// Keeping the tiles when the terminal goes away or the editor is killed:
// when they hold edits that are not stored, the signal handler writes the 20
// tiles in memory beside the set file, to "<SetName>.set.save", or to
// "<SetName>.set.save.1", ".2", ... when that exists, never over the set
// file or any file that is already there.
#pragma once

namespace signalsave {

// Builds the save file's name and the messages from the current SetName and
// arms the handler. Called whenever SetName takes a new value (outside any
// signal handler: it allocates nothing there but may here).
void NoteSetName();
// The tile blocks are about to be given back: the handler must not touch them.
void Disarm();

// The handler's work: async-signal-safe calls only (open, write, fsync,
// close, unlink).
void SaveOnSignal(int signal);

// The first name the handler tries, for the caller's messages and tests.
const char* SavePath();

}  // namespace signalsave
