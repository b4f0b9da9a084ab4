// tiledit: the tile editor's program start.
#include "editor/commandline.h"
#include "editor/recovery.h"
#include "editor/recoveryfile.h"
#include "editor/startup.h"
#include "platform/host/boot.h"
#include "platform/host/closing.h"
#include "platform/host/options.h"
#include "platform/pc/pc.h"

int main(int argc, char** argv) {
    // The command line is read before the PC is started, so that --help and
    // a wrong option need no display.
    commandline::Options options;
    if (const int code = commandline::Parse(argc, argv, options); code != host::options::Run) return code;
    if (const int code = commandline::ReadPalette(options); code != host::options::Run) return code;
    // Nothing to recover is a command that cannot be carried out, answered
    // as a wrong command line is, before anything starts.
    if (options.recover) {
        if (!recovery::CanRecover(startup::StemFromArgument(options.name))) return host::options::Misused;
        recovery::RecoverAtStart();
    }
    const pc::WindowSettings window{.title = "tiledit", .scaling = options.scaling};
    if (!host::Boot("tiledit", window)) return host::BootFailureExitCode();
    recovery::WritePauses(host::RealTime());
    // A question left open on the screen is a pause too.
    pc::SetIdleWork(recovery::BeforeWait);
    pc::SetCloseMeans(pc::CloseMeans::Request);
    pc::SetSignalSave(&recoveryfile::SaveOnSignal);
    try {
        startup::RunTiledit(options);
    } catch (const pc::ProgramEnd& end) {
        recoveryfile::SaveAtEnd();
        return end.code;
    }
}
