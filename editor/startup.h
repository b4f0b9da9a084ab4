// tiledit's main sequence: StartUp, EditLoop, ShutDown.
#pragma once

#include <string>
#include <string_view>

#include "editor/commandline.h"

namespace startup {

// SetName from the name on the command line: its first 8 bytes, unchanged
// (a UTF-8 character that the cut would split is left out); "Default" when
// the argument is empty.
std::string NameFromArgument(std::string_view argument);
// The set file that a run given `argument` edits, without ".set", as seen
// from the current folder: a path that names an existing set file (as a
// desktop hands one over) gives that file, whatever the length of its name;
// anything else is a name, of which SetName takes the first 8 bytes.
std::string StemFromArgument(std::string_view argument);
// Whether `argument` is such a path to an existing set file.
bool OpensByPath(std::string_view argument);
// What to type after "tiledit" to edit the set file `stem` followed by
// ".set" (seen from the current folder): the stem when SetName takes it
// whole, else the file's path.
std::string TypedFor(const std::string& stem);

void StartUp(const commandline::Options& options);
void ShutDown();
// The whole program after Boot: module initialisation, the three steps and
// the end with exit code 0. Ends through pc::Terminate.
[[noreturn]] void RunTiledit(const commandline::Options& options);

}  // namespace startup
