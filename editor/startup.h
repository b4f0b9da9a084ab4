// tiledit's main sequence: StartUp, EditLoop, ShutDown.
#pragma once

namespace startup {

void StartUp(int argc, char** argv);
void ShutDown();
// The whole program after Boot: module initialisation, the three steps and
// the end with exit code 0. Ends through pc::Terminate.
[[noreturn]] void RunTiledit(int argc, char** argv);

}  // namespace startup
