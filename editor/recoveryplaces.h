// Where the recovery files of a set lie and what they are called: the
// set's own folder first, then the state folder ($XDG_STATE_HOME/tiledit/
// or ~/.local/state/tiledit/), the latter only while it is the user's own
// and private. Shared by the run's file and by the look that a later run
// takes at them.
#pragma once

#include <string>
#include <vector>

namespace recoveryfile {

// The numbers after the first name: ".1" to ".9999".
constexpr unsigned LastNumber = 9999;

// A file in a place is `folder/prefix` or `folder/prefix.N`, shown as
// `shown` followed by its name from `prefix` on.
struct Place {
    std::string folder;  // as the system opens it ("." for the current one)
    std::string prefix;  // "Tiles.set.save", or in the state folder "%home%ann%Tiles.set.save"
    std::string shown;   // "", "sub/", or the state folder with its slash
};
// The places of the set whose file is `stem` followed by ".set". The state
// folder is left out without $XDG_STATE_HOME or $HOME, when the name would
// not fit, and when StateFolderRefused gives a reason.
std::vector<Place> PlacesOf(const std::string& stem);
// A file's name in a place: the prefix, then ".N" for N > 0.
std::string FileName(const Place& place, unsigned number);

// Why the state folder is not used: it is there, but not a folder that is
// the user's own and that no one else may write to (as host::xdg's
// MakeOwnFolder asks of it). Empty when it may be used (a missing one is
// made so).
std::string StateFolderRefused();

// Whether an entry of a place's folder is a new file that a run was about
// to name `prefix` (a write that a kill cut off before its rename).
bool IsTemporaryOf(const std::string& entry, const std::string& prefix);

// "tiledit --recover WORD": what to type for the set whose file is `stem`
// followed by ".set", shown safely.
std::string RecoverCommand(const std::string& stem);

}  // namespace recoveryfile
