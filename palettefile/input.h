// A palette that a tool is given by name: a palette file, "editor" for
// tiledit's own colours, or "-" for the file on standard input.
#pragma once

#include <string>

#include "palettefile/palettefile.h"
#include "tool/program.h"

namespace paletteinput {

bool Load(const tool::Run& run, const std::string& name, const std::string& inFormat, palettefile::Palette& palette,
          std::string& why);

}  // namespace paletteinput
