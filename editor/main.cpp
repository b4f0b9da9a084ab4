// tiledit: the tile editor's program start.
#include "editor/signalsave.h"
#include "editor/startup.h"
#include "platform/host/boot.h"
#include "platform/host/closing.h"
#include "platform/pc/pc.h"

namespace {

constexpr const char* Usage =
    "Usage: tiledit [NAME]\n"
    "Edits the set of 20 tiles in the file NAME.set (Default.set without NAME).\n"
    "Only the first 8 characters of NAME are used; it may carry a directory.\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

}  // namespace

int main(int argc, char** argv) {
    // The two options come before the PC is started, so that they work
    // without a display. Every other first argument is a name.
    if (const int code = pc::AnswerOption(argc, argv, "tiledit", Usage, "tiledit 1.0.0"); code != pc::NotAnOption)
        return code;
    if (!pc::Boot("tiledit")) return pc::NoDisplayExitCode;
    pc::SetCloseMeans(pc::CloseMeans::Request);
    pc::SetSignalSave(&signalsave::SaveOnSignal);
    try {
        startup::RunTiledit(argc, argv);
    } catch (const pc::ProgramEnd& end) {
        return end.code;
    }
}
