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

void StartUp(const commandline::Options& options);
void ShutDown();
// The whole program after Boot: module initialisation, the three steps and
// the end with exit code 0. Ends through pc::Terminate.
[[noreturn]] void RunTiledit(const commandline::Options& options);

}  // namespace startup
