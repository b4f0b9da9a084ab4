// pcx2btm: shows a 320x200 256-colour PCX picture and writes it as a .btm file.
#include "converter/converter.h"
#include "platform/host/boot.h"
#include "platform/pc/pc.h"

namespace {

constexpr const char* Usage =
    "Usage: pcx2btm NAME\n"
    "Shows the 320x200 256-colour picture NAME.PCX, waits for a key and writes\n"
    "its palette and pixels to NAME.btm.\n"
    "\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

}  // namespace

int main(int argc, char** argv) {
    if (const int code = pc::AnswerOption(argc, argv, "pcx2btm", Usage, "pcx2btm 1.0.0"); code != pc::NotAnOption)
        return code;
    if (!pc::Boot("pcx2btm"))
        return pc::NoDisplayExitCode;
    try {
        return converter::RunPcx2btm(argc, argv);
    } catch (const pc::ProgramEnd& end) {
        return end.code;
    }
}
