#include "editor/commandline.h"

#include <array>
#include <vector>

#include "platform/host/options.h"

namespace commandline {

namespace {

constexpr pc::options::Program Program = {
    "tiledit",
    "Usage: tiledit [NAME]\n"
    "Edits the set of 20 tiles in the file NAME.set (Default.set without NAME).\n"
    "Only the first 8 characters of NAME are used; it may carry a directory.\n"
    "  --help     show this text\n"
    "  --version  show the version\n",
    "tiledit 1.0.0",
};

}  // namespace

int Parse(int argc, char** argv, Options& options) {
    const std::array<pc::options::Option, 3> table = {{
        {"--recover", &options.recover},
        {"--palette", nullptr, &options.palette},
        {"--scale", nullptr, &options.scale},
    }};
    // One name; what follows it is not read, whatever it starts with.
    std::vector<std::string> names;
    const int code = pc::options::Parse(argc, argv, Program, table, 1, names);
    if (code == pc::options::Run && !names.empty()) options.name = names.front();
    return code;
}

}  // namespace commandline
