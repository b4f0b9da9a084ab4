// Putting a backend beneath the emulated PC: what Boot does for the real
// programs and each test does for its case.
#pragma once

#include <memory>

#include "platform/pc/backend.h"
#include "platform/host/script.h"

namespace pc {

// Puts a backend beneath the PC with a script of input and resets every
// device to power-on state (text mode, empty buffers, mouse hidden at (0, 0),
// speaker off, no termination handler). Tests call it once per case; Boot
// calls it for the real programs.
void Install(std::unique_ptr<Backend> backend, host::Script script = {});
// More script input (the key script on standard input arrives piece by piece).
void AppendScript(const host::Script& more, bool ended);
Backend& CurrentBackend();
// What the run does when the program needs a key and none can ever come:
// by default what an ended key script does ("^C", 255). Reset by Install.
using NoKeysEnd = void (*)();
void SetNoKeysEnd(NoKeysEnd end);

}  // namespace pc
