// The programs' start in the page: the browser's backend beneath the PC,
// keys from the page. The page's folder is the program's (the page mounts
// its storage there and makes it the working folder before main).
#include "platform/host/boot.h"
#include "platform/pc/install.h"
#include "platform/web/web.h"

namespace host {

bool RealTime() { return true; }

bool Boot(const char*, const pc::WindowSettings&, KeysNeeded) {
    pc::Install(web::MakePageBackend());
    web::TakeInput();
    return true;
}

int BootFailureExitCode() { return NoDisplayExitCode; }

}  // namespace host
