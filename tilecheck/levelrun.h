// tilecheck --map: the run that checks a level instead of all the set's
// pairs, with its outputs.
#pragma once

#include <string>

#include "tilecheck/check.h"
#include "tilecheck/report.h"
#include "tool/program.h"

namespace levelrun {

struct Request {
    std::string map, tileset;  // --map, --tileset
    std::string replaceTwins;  // the copy's name, or empty
    std::string png;           // the picture's name, or empty
    int scale = 2;
    bool pairs = false, twins = false;
    report::FailOn failOn;
    std::string set;  // the set's name, as given
};

// A wrong command line for a level, before anything is read: the reason,
// or empty.
std::string Wrong(const Request& request);

// The exit code.
int Run(tool::Run& run, const Request& request, const tilecheck::Tiles& tiles, const tilecheck::Findings& set,
        const tilecheck::Palette& palette);

}  // namespace levelrun
