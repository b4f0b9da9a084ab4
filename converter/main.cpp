// pcx2btm: shows a 320x200 256-colour PCX picture and writes it as a .btm file.
#include <vector>

#include "converter/converter.h"
#include "platform/host/boot.h"
#include "platform/host/options.h"
#include "platform/pc/pc.h"

namespace {

constexpr host::options::Program Program = {
    "pcx2btm",
    "Usage: pcx2btm NAME\n"
    "Shows the 320x200 256-colour picture NAME.PCX, waits for a key and writes\n"
    "its palette and pixels to NAME.btm.\n"
    "\n"
    "  --help     show this text\n"
    "  --version  show the version\n",
};

}  // namespace

int main(int argc, char** argv) {
    // Read before the PC is started, so that --help and a wrong option need
    // no display. One name; what follows it is not read.
    std::vector<std::string> names;
    if (const int code = host::options::Parse(argc, argv, Program, {}, 1, names); code != host::options::Run)
        return code;
    // A picture that is not there needs no key to say so.
    if (!host::Boot("pcx2btm", pc::WindowSettings{.title = "pcx2btm"}, host::KeysNeeded::WhenRead))
        return host::BootFailureExitCode();
    try {
        return converter::RunPcx2btm(names.empty() ? std::string() : names.front());
    } catch (const pc::ProgramEnd& end) {
        return end.code;
    }
}
