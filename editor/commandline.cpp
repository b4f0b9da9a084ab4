/*
 * Fills an Options from tiledit's arguments in two steps: Parse takes the words and checks the
 * scaling mode, then ReadPalette loads the colours of the file that Parse stored in
 * options.palette. ReadPalette therefore has to run after Parse. Both return host::options::Run to
 * go on; another value is the exit code to end with.
 */
#include "editor/commandline.h"

#include <array>
#include <vector>

#include <cstdio>

#include "palettefile/palettefile.h"
#include "platform/host/options.h"
#include "platform/host/printable.h"

namespace commandline {

namespace {

constexpr host::options::Program Program = {
    "tiledit",
    "Usage: tiledit [NAME]\n"
    "Edits the set of 20 tiles in the file NAME.set (Default.set without NAME).\n"
    "Only the first 8 characters of NAME are used; it may carry a directory.\n"
    "  --recover       open the unsaved tiles that NAME's newest recovery file\n"
    "                  holds\n"
    "  --palette FILE  show the tiles in the colours of a palette file, as\n"
    "                  palconv reads it: its entries 1 to 240\n"
    "  --scale MODE    how the window scales the screen: sharp (every pixel the\n"
    "                  same size; the default), nearest or whole (multiples only)\n"
    "  --help          show this text\n"
    "  --version       show the version\n",
};

}  // namespace

int Parse(int argc, char** argv, Options& options) {
    // The entries hold addresses inside options, so that the shared parser can put the flag and
    // both values straight into it.
    const std::array<host::options::Option, 3> table = {{
        {"--recover", &options.recover},
        {"--palette", nullptr, &options.palette},
        {"--scale", nullptr, &options.scale},
    }};
    // One name; what follows it is not read, whatever it starts with.
    std::vector<std::string> names;
    const int code = host::options::Parse(argc, argv, Program, table, 1, names);
    if (code == host::options::Run && !names.empty()) options.name = names.front();
    // Without a mode the check is skipped and scaling keeps its default, Sharp.
    if (code == host::options::Run && !options.scale.empty() &&
        !window::placement::ScalingFromName(options.scale, options.scaling)) {
        return host::options::Wrong(Program, "--scale takes sharp, nearest or whole, not " + options.scale);
    }
    return code;
}

int ReadPalette(Options& options) {
    if (options.palette.empty()) return host::options::Run;
    editorpalette::Palette colours{};
    std::string why;
    if (!palettefile::LoadColours(options.palette, colours, why)) {
        std::fprintf(stderr, "%s: %s: %s\n", Program.name, host::Printable(options.palette).c_str(),
                     host::Printable(why).c_str());
        return host::options::Misused;
    }
    // Reached after a successful load alone, so gameColours stays as it was when no palette was
    // named or the file was refused.
    options.gameColours = colours;
    return host::options::Run;
}

}  // namespace commandline
