// tiledit's command line: [OPTIONS] [NAME], read once, in main.
#pragma once

#include <optional>
#include <string>

#include "platform/window/placement.h"
#include "screen/editorpalette.h"

namespace commandline {

struct Options {
    // The set's name as typed; empty without one (startup::NameFromArgument
    // makes SetName of it).
    std::string name;
    bool recover = false;  // --recover: the tiles of NAME's recovery file as unsaved changes
    // Read, and not yet acted on: their parts of the program come.
    std::string palette;   // --palette FILE: the tiles shown in the file's colours
    std::string scale;     // --scale MODE: how the window scales the frame
    window::placement::Scaling scaling = window::placement::Scaling::Sharp;  // the MODE
    // The colours of --palette's file, once ReadPalette has read it.
    std::optional<editorpalette::Palette> gameColours;
};

// Returns host::options::Run with `options` filled, or the exit code tiledit
// ends with (after --help or --version, or a wrong command line).
int Parse(int argc, char** argv, Options& options);
// Reads --palette's file into gameColours, before the PC starts. Returns
// host::options::Run, or host::options::Misused after one line on standard
// error for a file that is not a palette.
int ReadPalette(Options& options);

}  // namespace commandline
