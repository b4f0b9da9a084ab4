// A palette that a tool is given by name: a palette file, "editor" for
// tiledit's own colours, or "-" for the file on standard input.
#pragma once

#include <string>

#include "palettefile/palettefile.h"
#include "tool/program.h"

namespace paletteinput {

// The file is one of the run's inputs from here on (no save writes over
// it, and memory that runs out is a line about it).
bool Load(tool::Run& run, const std::string& name, const std::string& inFormat, palettefile::Palette& palette,
          std::string& why);

}  // namespace paletteinput
