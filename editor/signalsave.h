// Keeping the tiles when the terminal goes away or the editor is killed:
// the signal handler writes the 20 tiles in memory beside the set file, to
// "<SetName>.set.save", never over the set file itself.
#pragma once

namespace signalsave {

// Builds the save file's name and the messages from the current SetName and
// arms the handler. Called whenever SetName takes a new value (outside any
// signal handler: it allocates nothing there but may here).
void NoteSetName();
// The tile blocks are about to be given back: the handler must not touch them.
void Disarm();

// The handler's work: async-signal-safe calls only (open, write, close).
void SaveOnSignal(int signal);

// The name the handler writes to, for the caller's messages and tests.
const char* SavePath();

}  // namespace signalsave
